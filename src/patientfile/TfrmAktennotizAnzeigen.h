#pragma once

#include "patientfile/TVKAkte.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Shows one note of the patient file; what was changed in it is handed back for saving, however the
// window is closed.
class TfrmAktennotizAnzeigen : public QDialog {
    Q_OBJECT
public:
    TfrmAktennotizAnzeigen(const AkteNotiz &note, QWidget *parent = nullptr);

    bool changed() const { return m_changed; }
    AkteNotizEdit edit() const;
    // Shows the viewer modally; the edited note when something was changed, nothing otherwise.
    static std::optional<AkteNotizEdit> run(QWidget *parent, const AkteNotiz &note);

    QLabel *lbName;
    QLabel *lbKopf;
    QLabel *lbBezeichnung;
    QPlainTextEdit *mmNotiz;
    QCheckBox *cbVormerken;
    QLineEdit *edWiedervorlage;
    QPushButton *btSchliessen;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_changed = false;
};
