#pragma once

#include "patientfile/TVKAkte.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The short entry dialog shown before something is filed in the patient file.
class TfrmAkteEintrag : public QDialog {
    Q_OBJECT
public:
    TfrmAkteEintrag(const AkteEintragRequest &request, QWidget *parent = nullptr);

    AkteEintrag entry() const;
    // Shows the dialog modally; the confirmed values, nothing when cancelled.
    static std::optional<AkteEintrag> run(QWidget *parent, const AkteEintragRequest &request);

    QLabel *lbHeader;
    QLabel *lbName;
    QLabel *lbDokument;
    QLineEdit *edBezeichnung;
    QDateEdit *edDatum;
    QComboBox *cbKategorie;
    QComboBox *cbBearbeiter;
    QComboBox *cbStatus;
    QPushButton *btSpeichern;
    QPushButton *btAbbrechen;

private:
    void updateButtons();
};
