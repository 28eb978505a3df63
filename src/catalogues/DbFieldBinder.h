#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class DbDataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Data-bound edit fields: each editor shows its field of the dataset's current row and writes what
// the user types into the edit buffer, starting an edit when the dataset was browsing. Money fields
// take German amounts, floats a decimal comma or point; text that is not a number is kept in the
// editor and not written. Memos and text blobs go to plain-text editors.
class DbFieldBinder : public QObject {
    Q_OBJECT
public:
    explicit DbFieldBinder(DbDataset *dataset, QObject *parent = nullptr);

    void bindLine(QLineEdit *edit, const QString &field);
    // Float fields shown with a fixed number of decimals (-1: as stored).
    void bindNumber(QLineEdit *edit, const QString &field, int decimals);
    void bindMemo(QPlainTextEdit *edit, const QString &field);
    void bindCheck(QCheckBox *box, const QString &field);
    // An integer field shown as the combo box's index.
    void bindIndex(QComboBox *box, const QString &field);
    // Editable combo box: the field's text.
    void bindComboText(QComboBox *box, const QString &field);
    // A read-only display computed from the current row.
    void bindDisplay(QLineEdit *edit, std::function<QString(DbDataset &)> text);

    void setReadOnly(bool readOnly);
    // Shows the current row again.
    void load();

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        int kind = 0;
        int decimals = -1;
        std::function<QString(DbDataset &)> display;
    };
    void write(const Binding &b, const QVariant &value);
    QString textOf(const Binding &b) const;
    bool beginEdit();

    QPointer<DbDataset> m_dataset;
    QList<Binding> m_bindings;
    QWidget *m_writing = nullptr; // the editor whose change is being written (not reloaded)
    bool m_loading = false;
    bool m_readOnly = false;
};
