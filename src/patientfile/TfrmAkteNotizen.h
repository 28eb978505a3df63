#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

// The notes of one patient in a table: dated short notes per category, written and changed in place.
class TfrmAkteNotizen : public QDialog {
    Q_OBJECT
public:
    enum Column { ColId, ColDate, ColText, ColCategory };

    TfrmAkteNotizen(qint64 personId, QWidget *parent = nullptr);

    // Runs the window modally; true when closed with "Schließen".
    static bool run(QWidget *parent, qint64 personId);

    void loadList();
    // Stores the changed rows; the number of rows handled.
    int SaveNotes();
    void newNote();
    void deleteNote();
    void deleteAllNotes();
    void changeDate();
    void changeFont(int delta);
    // The whole table as tab-separated text, and that text to the clipboard.
    QString tableText() const;
    void copyAll();
    bool isModified() const { return m_modified; }
    int fontSize() const { return m_fontSize; }
    // Whether the row waits to be stored.
    bool rowChanged(int row) const;

    QWidget *pnTop;
    QLabel *lbName;
    QComboBox *cbAuswahlKategorie;
    QRadioButton *rbDatum;
    QRadioButton *rbKategorie;
    QTableWidget *grid;
    QPushButton *btNeu;
    QPushButton *btSpeichern;
    QPushButton *btLoeschen;
    QPushButton *btHilfe;
    QPushButton *btSchliessen;
    QMenu *menu;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void commitEditor();
    void markChanged(int row);
    void setModified(bool modified);
    void fitRows();
    void applyFont();
    void fillFilter();
    QString filterCategory() const;
    void showHelp();

    qint64 m_personId;
    bool m_modified = false;
    bool m_loading = false;
    int m_fontSize = 11;
};
