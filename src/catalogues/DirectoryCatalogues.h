#pragma once

#include "catalogues/CatalogueBulk.h"

#include <QString>
#include <QStringList>

class DbDataset;
class MemoTarget;

// The commands of the diagnosis, insurer and doctor directories on the data module's tables,
// reachable without their windows.
namespace DiagnosisCatalogue {
DbDataset &table(); // dmData().tbDiagnosen
bool activateAll();
bool deactivateAll();
bool clearAll();
bool exportTo(const QString &fileName, QString *error);
bool exportWithDialog();
CatalogueBulk::ImportResult importFrom(const QString &fileName);
bool importWithDialog();
// The memo with the diagnosis added: "; " between entries, nothing when the memo already contains
// the text (a plain substring test) or the text is empty.
QString appendDiagnosis(const QString &memo, const QString &diagnosis);
// "Übernehmen": adds the current diagnosis's Bezeichnung to the target; false when nothing changed.
bool takeOver(MemoTarget &target);
// The notice about active diagnoses, then the list job "Diagnosenverzeichnis".
void printList();
} // namespace DiagnosisCatalogue

namespace InsurerCatalogue {
DbDataset &table(); // dmData().tbsVersicherungen
bool clearAll();
bool exportTo(const QString &fileName, QString *error);
bool exportWithDialog();
CatalogueBulk::ImportResult importFrom(const QString &fileName);
bool importWithDialog();
void printList(); // "Versicherungsverzeichnis"
} // namespace InsurerCatalogue

namespace DoctorCatalogue {
DbDataset &table(); // dmData().tbsAerzte
bool clearAll();
void printList(); // "Ärzteverzeichnis"
// The suggestions of the "Briefanrede" field.
QStringList salutations();
} // namespace DoctorCatalogue
