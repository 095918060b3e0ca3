/*
 * Holds the fixed table of document templates and cuts single fields out of their document
 * strings. templateSlots hands out a view of the static table, so it stays valid while the program
 * runs. The first three rows must stay in front, because kTemplatesBeforeShellRegistration counts
 * them from the top.
 */
#include "app/TemplateSlots.h"

#include "Vt_8/Vt8DocTemplate.h"
#include "Winword/WwDocTemplate.h"
#include "archive/PackedProjDoc.h"
#include "fem/Femdctmp.h"
#include "sections/Mainprdoc.h"
#include "sektora/SektoraDoc.h"

#include <QStringList>

namespace {
// clang-format off
const CTemplateSlot kSlots[] = {
    {82,     0x8000, "qv-Projekt\n\nQvProj\n\n.qvp\nqv.Projekt\nqv-Projekt",            makeMainProjDocTemplate, false, nullptr, 0},
    {88,     0,      "\n\n\n\n.dsb\nqvDossierBackup\nqv Dossier backup",                makePackedProjDocTemplate, false, nullptr, 0},
    {92,     0,      "\n\n\n\n.dsp\nqvDossierBackupCabFormat\nqv Dossier backup",       makeCabPackedProjDocTemplate, false, nullptr, 0},
    {4,      4,      "\nFEM\nFEM Projekt\n\n\nFEM.Document\nFEM Document",              makeFemTemplate, true,  femLibraryInit, 69},
    {108,    32,     "\nДокументы\nДокументы\n\n\nWwDc.Document\nWord документ",        makeWordDocTemplate, false, nullptr, 0},
    {141,    1024,   "\nSektora\nSektora\n\n\nSektora.Document\nДанные Sektora",        makeSektoraTemplate, false, nullptr, 0},
    {109,    1,      "\nВЕЛТРА\nПроект ВЕЛТРА\n\n\nVt.Document\nVeltra документ",       makeVt8Template, false, nullptr, 0},
};
// clang-format on
} // namespace

std::span<const CTemplateSlot> templateSlots() { return kSlots; }

QString documentStringField(const QString& documentString, int index)
{
    // split keeps empty fields, so the positions hold: in "\n\n\n\n.dsb\nqvDossierBackup\n..."
    // field 4 is ".dsb" and field 5 "qvDossierBackup". An index outside the fields gives an empty
    // string.
    const QStringList fields = documentString.split('\n');
    return index >= 0 && index < fields.size() ? fields[index] : QString();
}
