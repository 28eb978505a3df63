#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// What the report engine walks: a cursor over records with fields read by name.
// first() and next() notify the program when they land on a record.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;

    // The name templates use in "[Name.Field]".
    virtual QString name() const = 0;
    virtual bool isOpen() const = 0;
    virtual bool eof() const = 0;
    virtual bool hasField(const QString &field) const = 0;
    // Field of the current record; an invalid QVariant when there is no such field or no record.
    virtual QVariant value(const QString &field) const = 0;

    void first()
    {
        doFirst();
        notify(m_onFirst);
    }
    void next()
    {
        doNext();
        notify(m_onNext);
    }
    void setOnFirst(std::function<void()> handler) { m_onFirst = std::move(handler); }
    void setOnNext(std::function<void()> handler) { m_onNext = std::move(handler); }

protected:
    virtual void doFirst() = 0;
    virtual void doNext() = 0;

private:
    // A failing handler (say, a patient that cannot be read) must not stop the report; the row
    // then prints with what the program's records hold.
    void notify(const std::function<void()> &handler)
    {
        if (!handler || eof())
            return;
        try {
            handler();
        } catch (...) {
        }
    }

    std::function<void()> m_onFirst;
    std::function<void()> m_onNext;
};
