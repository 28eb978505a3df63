#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The print chooser of the main window: groups of print jobs in an always expanded tree. "Drucken",
// "Vorschau" and a double click on an entry choose it as the job.
class TDBPrintFRM : public QDialog {
    Q_OBJECT
public:
    explicit TDBPrintFRM(QWidget *parent = nullptr);

    // The chosen entry's text once the window closed with a job; empty otherwise.
    QString job() const { return m_job; }
    // Selects an entry (or group) by its text, as a click would.
    bool select(const QString &text);

    QTreeWidget *tvAuswahl;
    QPushButton *btDrucken;
    QPushButton *btVorschau;
    QPushButton *btSchliessen;

private:
    void updateButtons();
    void choose(QTreeWidgetItem *item);

    QString m_job;
};
