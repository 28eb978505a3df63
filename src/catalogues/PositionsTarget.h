#pragma once

#include <QString>

// The invoice editor's positions grid as the service catalogue's take-over sees it. Rows and columns
// as in PositionsGrid (row 0 holds the headers).
class PositionsTarget {
public:
    virtual ~PositionsTarget() = default;
    virtual int billingKind() const = 0;
    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0;
    virtual void setCell(int row, int column, const QString &text) = 0;
    virtual void insertRow(int before) = 0;
    virtual void setCurrentCell(int row, int column) = 0;
    virtual void recomputeTotal() = 0;
};

// A text field that diagnoses are added to (the invoice editor's diagnosis memo).
class MemoTarget {
public:
    virtual ~MemoTarget() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};
