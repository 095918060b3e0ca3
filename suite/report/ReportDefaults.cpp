// The report library's default files, shipped in the embedded suite home (<root>/dossier) and
// added to a home made by an earlier version. They also stand in for a format file that is
// missing or not ours.
#include "suite/report/ReportFormat.h"
#include "suite/settings/DefaultSuiteHome.h"

namespace suite::report {
namespace {

// Page sections carry the name of a report, and sections starting with "Format\" describe the
// lines printed in it. A table's header and row formats repeat the same Spalten value, for example
// 20L,28L,50L,*L,14R for both Vt80.Inhalt.Header and Vt80.Inhalt.Position, so that titles stand
// above their columns; change both together, and keep one title in Text1 per column. The raw
// string ends at the first closing parenthesis followed directly by a double quote, so a
// placeholder such as $(Datum) must not be put in double quotes here.
constexpr char kDsCfg[] = R"(; Format file of the project manager's reports (docs/reports.md).
[Dossier]
Format=1

; ---- report sections: the page of each report -------------------------------------------------
[Vt80.Proekt.Inhalt]
Seite=A4
Lage=hoch
Raender=20,15,12,15
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=$(Fusszeile)|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Vt70.Proekt.Inhalt]
Seite=A4
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Lumen.Proekt.Inhalt]
Seite=A4
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Drafta.Proekt.Inhalt]
Seite=A4
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Dokumente.Proekt.Inhalt]
Seite=A4
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Zizez.Projekt.Inhalt]
Seite=A4
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Projekt.Info.Inhalt]
Seite=A4
Schrift=DejaVu Sans,10
Kopf=$(ProjBez)||$(Gruppe), $(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Gruppeninhalt]
Seite=A4
Lage=quer
Schrift=DejaVu Sans,9
Kopf=Группы и проекты||$(Datum)
Fuss=|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

; ---- line formats ----------------------------------------------------------------------------
[Format\Bookmark]
Art=Titel
Schrift=12,fett
Abstand=2

[Format\String]
Art=Zeile
Spalten=*L

[Format\Vt80.Inhalt.Header]
Art=Text
Spalten=20L,28L,50L,*L,14R
Text1=Позиция|Программа|Состояние|Название|Стр.
Kopfzeile=1
Linie=1
Schrift=fett
Abstand=3

[Format\Vt80.Inhalt.Position]
Art=Zeile
Spalten=20L,28L,50L,*L,14R
Abstand=0.8

[Format\Vt80.Inhalt.Footer]
Art=Text
Text1=
Linie=1

[Format\Documente.Inhalt.Header]
Art=Text
Spalten=45L,*L,35L,25L
Text1=Документ|Название|Автор|Дата
Kopfzeile=1
Linie=1
Schrift=fett
Abstand=3

[Format\Documente.Inhalt.Position]
Art=Zeile
Spalten=45L,*L,35L,25L
Abstand=0.8

[Format\Documente.Inhalt.Footer]
Art=Text
Text1=
Linie=1

[Format\Info.Inhalt]
Art=Felder
Felder=Название|Папка|Автор|Общие сведения|Код 1|Дата|Код 2|Архитектор|Заказчик
Abstand=1.5

[Format\Gruppeninfo]
Art=Felder
Felder=Группа|Примечание|Папка
Schrift=fett
Abstand=4

[Format\Gruppeninfo_NoPath]
Art=Felder
Felder=Группа|Примечание|Папка (не найдена)
Schrift=fett
Abstand=4

[Format\Projektinfo_Header]
Art=Text
Spalten=32L,*L,30L,30L,40L
Text1=Проект|Название|Код 1|Код 2|Автор
Kopfzeile=1
Linie=1
Schrift=fett
Abstand=2

[Format\Projektinfo]
Art=Zeile
Spalten=32L,*L,30L,30L,40L
Abstand=0.8

[Format\Projektinfo_Footer]
Art=Text
Text1=
Linie=1

; Markup tables (the finite-element section's contents)
[Format\ProjInhalt_HeaderLine]
Art=Zeile
Spalten=*L
Schrift=fett

[Format\ProjInhalt_Cell]
Art=Zeile
Spalten=*L
)";

// Apart from [Dossier], no section name here occurs in ds.cfg as well, so each format has one
// place to be edited. The text starts right behind the opening parenthesis, which keeps an empty
// line from the top of the file.
constexpr char kVt80Cfg[] = R"(; Format file of the calculation section's reports (docs/reports.md).
[Dossier]
Format=1

[Vt80.Position.PosPlan]
Seite=A4
Lage=hoch
Raender=20,15,12,15
Schrift=DejaVu Sans,9
Kopf=$(ProjBez)||$(Datum)
Fuss=$(Fusszeile)|$(Programm) $(Version)|Стр. $(Seite) из $(Seiten)

[Format\Vt80.PosPlan.Header]
Art=Felder
Felder=Позиций в плане
Schrift=11,fett
Abstand=2

[Format\Vt80.PosPlan.TableLine]
Art=Text
Text1=
Linie=1

[Format\Vt80.PosPlan.Position]
Art=Zeile
Spalten=30L,*L
Schrift=fett
Abstand=2

[Format\Vt80.PosPlan.Plan]
Art=Zeile
Spalten=*L
Abstand=0.5

[Format\Vt80.PosPlan.Footer]
Art=Text
Text1=
Linie=1
)";

// Paper lists of the output dialog, per output kind; "Standard" for a kind without a list.
constexpr char kAusgabeCfg[] = R"(; Paper lists of the output dialog (docs/reports.md).
[Dossier]
Format=1

[Papier\Standard]
1=A4|kopf.ini|A4 wie Format
2=A4 книжная|kopf.ini|A4
3=A4 альбомная|kopf.ini|A4 quer

[Papier\Содержание проекта: ВЕЛТРА]
1=A4 книжная|kopf.ini|A4
2=A4 альбомная|kopf.ini|A4 quer

[Seitenstil\A4 wie Format]

[Seitenstil\A4]
Lage=hoch

[Seitenstil\A4 quer]
Lage=quer
)";

// The letterhead of the reports: company lines printed above the page header.
constexpr char kKopfIni[] = R"(; Letterhead of the printed reports: up to three lines above the page header.
[Kopf]
Zeile1=
Zeile2=
Zeile3=
)";

// The initialiser of this constant does the registering, so the four files are announced during
// static initialisation, without a call from elsewhere. The texts are constexpr arrays and thus
// ready before that, even if a provider is run at once.
const bool registered = [] {
    // Each provider holds its own copy of the name, so it does not depend on the loop variable
    // after the loop has ended. A new default file needs its name here and a branch in
    // embeddedReportFile; with the name alone, its provider would deliver empty content.
    for (const char* name : {"ds.cfg", "vt80.cfg", "ausgabe.cfg", "kopf.ini"})
        suite::registerDefaultSuiteFile(QString::fromLatin1(name), [n = QString::fromLatin1(name)] { return embeddedReportFile(n); });
    return true;
}();

} // namespace

// Returns a fresh copy of an embedded text, both for the providers above and for paperList, which
// falls back on it. Since other code calls this function, a static link takes in this object file,
// and the registration with it.
QByteArray embeddedReportFile(const QString& name)
{
    (void)registered;
    if (name == "ds.cfg") return QByteArray(kDsCfg);
    if (name == "vt80.cfg") return QByteArray(kVt80Cfg);
    // paperList turns to this text when the file on disk is unusable and checks nothing further,
    // so "Papier\Standard" has to stay in it: without that section, a kind with no list of its own
    // would get no papers at all.
    if (name == "ausgabe.cfg") return QByteArray(kAusgabeCfg);
    if (name == "kopf.ini") return QByteArray(kKopfIni);
    // Names are compared with case, so "DS.CFG" ends up here too. The caller gets an empty array
    // and no error.
    return {};
}

} // namespace suite::report
