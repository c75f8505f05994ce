// Texts of the engine in German and English: error texts and the header texts.
// Header texts use CR LF line ends. In a sub-grid header text each limit stands directly behind the
// label "Begrenzung [Grad]: " / "border [degree]: " (degrees, east positive, "." decimal mark), in
// the order south, north, east, west; the label appears nowhere else. The increments follow behind
// "Breite [Grad]: " / "latitude [degree]: " and "Länge [Grad]: " / "longitude [degree]: ", the node
// count behind "Gitterwerte: " / "grid values: ".
#include "ntv2_io.h"
#include "platform/targetfiles/language.h"

#include <cmath>

namespace pravix {

namespace {

// Pairs an error code with its German and English texts; errorText takes the first entry whose
// code matches, so a code listed twice only ever shows its first texts, and allErrorCodes reports
// the codes in this table's order, Code::None included.
struct ErrorEntry {
    Code code;
    const char* german;
    const char* english;
};

// {1} and {2} stand for the arguments of the error.
const ErrorEntry kErrors[] = {
    {Code::None, "Kein Fehler.", "No error."},
    {Code::FileOpen, "Die Datei \"{1}\" kann nicht geöffnet werden.", "The file \"{1}\" cannot be opened."},
    {Code::FileRead, "Lesefehler in der Datei {1}.", "Read error in the file {1}."},
    {Code::FileWrite, "Die Zieldatei \"{1}\" kann nicht geschrieben werden.", "The target file \"{1}\" cannot be written."},
    {Code::FileRename, "Die Zieldatei \"{1}\" kann nicht ersetzt werden.", "The target file \"{1}\" cannot be replaced."},
    {Code::SameFile, "Die Zieldatei \"{1}\" ist die Quelldatei.", "The target file \"{1}\" is the source file."},
    {Code::FileTooShort, "Die Datei ist zu kurz für eine NTv2-Datei ({1} Bytes).", "The file is too short for an NTv2 file ({1} bytes)."},
    {Code::FileEmptyName, "Es wurde kein Dateiname angegeben.", "No file name was given."},
    {Code::FileLock, "Die Zieldatei \"{1}\" kann nicht für das Schreiben gesperrt werden.",
     "The target file \"{1}\" cannot be locked for writing."},
    {Code::FileReadOnly, "Die Zieldatei \"{1}\" ist schreibgeschützt.", "The target file \"{1}\" is write-protected."},
    {Code::FileInUse, "Die Zieldatei \"{1}\" wird von einem anderen Programm benutzt.",
     "The target file \"{1}\" is in use by another program."},
    {Code::FileLinkRefused,
     "Die Zieldatei \"{1}\" wird über eine symbolische Verknüpfung in einem gemeinsamen Ordner erreicht, die ein "
     "anderer Benutzer dort angelegt haben kann (eine Verknüpfung eines anderen Benutzers oder eine mit weiteren "
     "Namen); der Verknüpfung wird nicht gefolgt.",
     "The target file \"{1}\" is reached through a symbolic link in a shared folder that another user may have put "
     "there (a link of another user's, or one of further names); the link is not followed."},
    {Code::FileDamaged,
     "Die Zieldatei \"{1}\" konnte nicht vollständig überschrieben werden; ihr alter Inhalt ist in \"{2}\" erhalten.",
     "The target file \"{1}\" could not be written over completely; its old content is kept in \"{2}\"."},
    {Code::FileDamagedLost,
     "Die Zieldatei \"{1}\" konnte nicht vollständig überschrieben werden, und ihr alter Inhalt konnte nicht erhalten "
     "werden.",
     "The target file \"{1}\" could not be written over completely, and its old content could not be kept."},
    {Code::FileNoOldCopy,
     "Die Zieldatei \"{1}\" wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt werden kann: {2}. "
     "Die Datei ist unverändert.",
     "The target file \"{1}\" is not written over because no copy of its old content can be made: {2}. The file "
     "is unchanged."},
    {Code::FileForeign,
     "Die Zieldatei \"{1}\" gehört dem Benutzer {2} und liegt in einem Ordner, in dem jeder Dateien anlegen darf; "
     "sie wird nicht überschrieben.",
     "The target file \"{1}\" belongs to the user {2} and lies in a folder where anyone may make files; it is not "
     "written over."},
    {Code::FileMoved,
     "Die Zieldatei \"{1}\" wurde von einem anderen Programm verschoben, gelöscht oder ersetzt, während sie "
     "geschrieben wurde; es wurde nichts geschrieben. Bitte erneut speichern.",
     "The target file \"{1}\" was moved, removed or replaced by another program while it was being written; "
     "nothing was written. Please save again."},
    {Code::FileMovedKept,
     "Die Zieldatei \"{1}\" wurde von einem anderen Programm ersetzt, während sie geschrieben wurde; die Datei, die "
     "ein anderes Programm dort gespeichert hatte, konnte nicht an ihren Namen zurück und ist in \"{2}\". Die "
     "Speicherung gilt als nicht erfolgt.",
     "The target file \"{1}\" was replaced by another program while it was being written; the file another program "
     "had saved there could not go back to its name and is kept in \"{2}\". The save counts as not made."},
    {Code::FileFurtherNames,
     "Die Zieldatei \"{1}\" hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in dem andere "
     "Benutzer Dateien anlegen dürfen; sie wird nicht überschrieben.",
     "The target file \"{1}\" has further names (hard links) and lies in a folder where other users may make "
     "files; it is not written over."},
    {Code::FileTemporaryReplaced,
     "Ein anderes Programm hat eine eigene Datei an den Namen der neuen Datei für \"{1}\" gelegt, bevor sie an ihren "
     "Platz kam; sie wurde nicht an den Platz der Zieldatei gestellt. Es wurde nichts geschrieben.",
     "Another program put a file of its own at the temporary name of the new file for \"{1}\" before it went to "
     "its place; that file was not put in the target file's place. Nothing was written."},
    {Code::BinaryByteOrder, "Keine binäre NTv2-Datei: NUM_OREC ist weder als Little- noch als Big-Endian 11.",
     "Not a binary NTv2 file: NUM_OREC is 11 neither little-endian nor big-endian."},
    {Code::BinaryKey, "Ungültiger Satz in der binären NTv2-Datei: {1} erwartet, gefunden {2}.",
     "Invalid record in the binary NTv2 file: {1} expected, found {2}."},
    {Code::BinaryNumOrec, "NUM_OREC ist {1}, erwartet 11.", "NUM_OREC is {1}, expected 11."},
    {Code::BinaryNumSrec, "NUM_SREC ist {1}, erwartet 11.", "NUM_SREC is {1}, expected 11."},
    {Code::BinaryNumFile, "Ungültige Anzahl der Teilgitter NUM_FILE: {1} (erlaubt 1 bis 65535).",
     "Invalid number of sub-grids NUM_FILE: {1} (allowed 1 to 65535)."},
    {Code::BinaryGsType, "Unbekannte Einheit GS_TYPE \"{1}\" (erlaubt SECONDS, MINUTES, DEGREES).",
     "Unknown unit GS_TYPE \"{1}\" (allowed SECONDS, MINUTES, DEGREES)."},
    {Code::BinaryTruncated, "Die Datei ist unvollständig ({1} Bytes): Teilgitter {2} fehlt ganz oder teilweise.",
     "The file is incomplete ({1} bytes): sub-grid {2} is missing in whole or in part."},
    {Code::BinaryIsAscii, "Die Datei ist keine binäre NTv2-Datei (sie sieht wie eine ASCII-NTv2-Datei aus).",
     "The file is not a binary NTv2 file (it looks like an ASCII NTv2 file)."},
    {Code::AsciiKey, "Zeile {1}: falscher Schlüssel, erwartet wird {2}.", "Line {1}: wrong key, {2} expected."},
    {Code::AsciiValue, "Zeile {1}: ungültiger Wert für {2}.", "Line {1}: invalid value for {2}."},
    {Code::AsciiNode, "Zeile {1}: ungültige Knotenzeile (erwartet 2 oder 4 Zahlen).",
     "Line {1}: invalid node line (2 or 4 numbers expected)."},
    {Code::AsciiMissing, "Die ASCII-NTv2-Datei endet zu früh: es fehlt {1}.", "The ASCII NTv2 file ends too early: {1} is missing."},
    {Code::AsciiNodesMissing, "Die ASCII-NTv2-Datei endet zu früh: in Teilgitter {1} fehlen Knoten (gelesen {2}).",
     "The ASCII NTv2 file ends too early: nodes of sub-grid {1} are missing (read {2})."},
    {Code::AsciiLongLine, "Zeile {1}: die Zeile ist zu lang.", "Line {1}: the line is too long."},
    {Code::AsciiTrailing, "Zeile {1}: unerwarteter Text nach dem letzten Teilgitter.", "Line {1}: unexpected text after the last sub-grid."},
    {Code::AsciiIsBinary, "Die Datei ist keine ASCII-NTv2-Datei (sie sieht wie eine binäre NTv2-Datei aus).",
     "The file is not an ASCII NTv2 file (it looks like a binary NTv2 file)."},
    {Code::AsciiString, "Zeile {1}: ungültiger Text in Anführungszeichen für {2}.", "Line {1}: invalid quoted text for {2}."},
    {Code::GridIncrement, "Teilgitter {1}: die Maschenweiten LAT_INC und LONG_INC müssen größer als 0 sein.",
     "Sub-grid {1}: the increments LAT_INC and LONG_INC must be greater than 0."},
    {Code::GridLimits, "Teilgitter {1}: ungültige Grenzen (N_LAT muss größer als S_LAT, W_LONG größer als E_LONG sein).",
     "Sub-grid {1}: invalid limits (N_LAT must exceed S_LAT, W_LONG must exceed E_LONG)."},
    {Code::GridAlignment, "Teilgitter {1}: die Grenzen sind kein ganzes Vielfaches der Maschenweiten.",
     "Sub-grid {1}: the limits are not a whole number of increments apart."},
    {Code::GridCount, "Teilgitter {1}: GS_COUNT passt nicht zu Zeilen x Spalten ({2}).",
     "Sub-grid {1}: GS_COUNT does not match rows x columns ({2})."},
    {Code::GridTooBig, "Teilgitter {1}: das Gitter ist zu groß.", "Sub-grid {1}: the grid is too large."},
    {Code::GridParentMissing, "Teilgitter {1}: das übergeordnete Gitter \"{2}\" fehlt in der Datei.",
     "Sub-grid {1}: the parent grid \"{2}\" is not in the file."},
    {Code::GridParentLoop, "Teilgitter {1}: die übergeordneten Gitter bilden einen Kreis.",
     "Sub-grid {1}: the parent grids form a loop."},
    {Code::GridNotFinite, "Teilgitter {1}: Grenzen oder Maschenweiten sind keine endlichen Zahlen.",
     "Sub-grid {1}: limits or increments are not finite numbers."},
    {Code::GridNoTopLevel, "Die Datei hat kein Gitter der obersten Ebene (PARENT NONE).",
     "The file has no top-level grid (PARENT NONE)."},
    {Code::GridNoData, "Kein Knoten des Gitters hat Werte.", "No node of the grid has values."},
    {Code::AreaNothing, "Kein Teilgitter überlappt das gewählte Gebiet.", "No sub-grid overlaps the chosen area."},
    {Code::AreaInvalid, "Ungültiges Gebiet: West muss kleiner als Ost und Süd kleiner als Nord sein.",
     "Invalid area: west must be less than east and south less than north."},
    {Code::GridNumber, "Das Teilgitter {1} gibt es nicht (die Datei hat {2} Teilgitter).",
     "There is no sub-grid {1} (the file has {2} sub-grids)."},
    {Code::ImportOverlap, "Das Teilgitter überlappt das Gitter {1} nur teilweise.",
     "The sub-grid overlaps the grid {1} only in part."},
    {Code::ImportDuplicate, "Die Zieldatei hat schon ein Teilgitter mit dem Namen \"{1}\".",
     "The target file already has a sub-grid named \"{1}\"."},
    {Code::ImportUnits, "Die Einheiten (GS_TYPE) von Quelle und Ziel sind verschieden.",
     "Source and target differ in their units (GS_TYPE)."},
    {Code::Interrupted, "Der Vorgang wurde abgebrochen.", "The operation was stopped."},
    {Code::PointOutside, "Der Punkt liegt außerhalb der Gitter.", "The point lies outside the grids."},
    {Code::PointNoData, "Der Punkt liegt in einer Masche ohne Werte.", "The point lies in a mesh without values."},
    {Code::NoFileLoaded, "Es ist keine NTv2-Datei für die Transformation geladen.", "No NTv2 file is loaded for the transformation."},
    {Code::SystemCodes, "Nicht unterstützte Koordinatenart oder Systemkennung.", "Unsupported coordinate kind or system code."},
    {Code::BadArgument, "Ungültiges Argument: {1}.", "Invalid argument: {1}."},
    {Code::Internal, "Interner Fehler: {1}.", "Internal error: {1}."},
    {Code::MultiThreading, "Die Bibliothek kann nur aus einem Thread aufgerufen werden.",
     "The library can only be called from one thread."},
};

std::string substitute(std::string text, const Error& error)
{
    // The arguments are taken by pointer so the two strings need not be copied for the loop; each
    // mark is three characters long, which is why the replace length below is 3.
    for (auto [mark, value] : {std::pair<const char*, const std::string*>{"{1}", &error.arg1}, {"{2}", &error.arg2}}) {
        size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 3, *value);
    }
    return text;
}

// The line end placed after every line of the overview and sub-grid header texts.
const char* const kCrLf = "\r\n";

// Returns the unit's name in the chosen language; any language other than German gives English.
std::string unitName(Units u, Language l)
{
    bool de = l == Language::German;
    switch (u) {
    case Units::Seconds: return de ? "Sekunden" : "seconds";
    case Units::Minutes: return de ? "Minuten" : "minutes";
    case Units::Degrees: return de ? "Grad" : "degrees";
    }
    // Reached only for a value outside the three cases; the header texts then show an empty unit
    // name.
    return "";
}

// Returns one sentence describing something the reader had to adjust in the file. FixUp::arg is
// inserted as it stands: a sub-grid number for BlankParent and a line number for ValueCut.
std::string fixUpText(const FixUp& f, Language language)
{
    const bool de = language == Language::German;
    switch (f.kind) {
    case FixUp::NoIntPads:
        return de ? "Ganzzahlige Sätze ohne Füllbytes (12 statt 16 Bytes) gelesen."
                  : "Integer records without pad bytes (12 instead of 16 bytes) read.";
    case FixUp::EndNotCanonical:
        return de ? "Der END-Satz ist nicht in Normalform (\"END\" mit 8 Nullbytes)."
                  : "The END record is not in canonical form (\"END\" with 8 zero bytes).";
    case FixUp::EndMissing: return de ? "Der END-Satz fehlt." : "The END record is missing.";
    case FixUp::BlankParent:
        return de ? "Teilgitter " + f.arg + ": PARENT ist leer und wurde als NONE gelesen."
                  : "Sub-grid " + f.arg + ": PARENT is blank and was read as NONE.";
    case FixUp::ValueCut:
        return de ? "Zeile " + f.arg + ": Wert auf 8 Zeichen gekürzt." : "Line " + f.arg + ": value cut to 8 characters.";
    }
    // An unknown kind gives an empty text, which overviewText still prints after its "Note: "
    // label.
    return {};
}

} // namespace

// Builds the message by a linear search of kErrors and substitution of arg1 and arg2. A code with
// no entry, or an entry whose text is empty, falls back to "Fehler {1}" / "Error {1}"; for
// example, an unlisted code with arg1 "7" gives "Error 7". Because that fallback does not end in a
// full stop, a system reason is appended to it only when arg1 itself ends with one.
std::string errorText(const Error& error, Language language)
{
    std::string text;
    for (const ErrorEntry& e : kErrors)
        if (e.code == error.code) {
            text = substitute(language == Language::German ? e.german : e.english, error);
            break;
        }
    // An empty result here means no entry was found or the entry's text was empty; the fallback
    // keeps the message from being blank.
    if (text.empty())
        text = substitute(language == Language::German ? "Fehler {1}" : "Error {1}", error);
    // The system's reason, in the same language, takes the place of the sentence's full stop.
    if (error.reason != 0 && !text.empty() && text.back() == '.') {
        // Drops the full stop and appends ": ", the system's text for error.reason and a new full
        // stop. For example, "Read error in the file x." with a reason becomes "Read error in the
        // file x: <system text>."
        text.pop_back();
        text += ": " + targetfiles::errorText(error.reason, language == Language::German
                                                                ? targetfiles::Language::German
                                                                : targetfiles::Language::English) +
                ".";
    }
    return text;
}

// Lists every code that has a text, in table order, for callers that want to go through all the
// messages.
std::vector<Code> allErrorCodes()
{
    std::vector<Code> codes;
    for (const ErrorEntry& e : kErrors)
        codes.push_back(e.code);
    return codes;
}

// Makes a header value fit for display on one line. The value is trimmed, newline, CR and tab
// become \n, \r and \t, and any other byte below 32 or from 127 upward becomes \x followed by two
// upper-case hex digits. For example, byte 0x1B becomes "\x1B", and a UTF-8 "ä" (bytes C3 A4)
// becomes "\xC3\xA4", so non-ASCII text is shown byte by byte.
std::string printableValue(const std::string& value)
{
    std::string v = trimmed(value);
    std::string out;
    for (unsigned char c : v) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127) {
            // Index c >> 4 picks the high nibble and c & 15 the low one.
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += char(c);
    }
    return out;
}

// Builds the overview text, one "label value" line per overview field, each ending in CR LF,
// followed by one "Note:" line per fix-up in the order the reader recorded them. Numbers are
// written with formatFixed and text fields with printableValue.
std::string overviewText(const GridFile& file, Language language)
{
    const bool de = language == Language::German;
    const Overview& o = file.overview;
    std::string t;
    auto add = [&](const char* label, const std::string& value) {
        t += label;
        t += value;
        t += kCrLf;
    };
    std::string kind;
    // Only binary files have a byte order worth reporting; the ASCII label reads the same in both
    // languages.
    if (file.kind == FileKind::Binary)
        kind = de ? (file.bigEndian ? "NTv2 binär, Big-Endian" : "NTv2 binär, Little-Endian")
                  : (file.bigEndian ? "NTv2 binary, big-endian" : "NTv2 binary, little-endian");
    else
        kind = de ? "NTv2 ASCII" : "NTv2 ASCII";
    add(de ? "Dateiformat: " : "File format: ", kind);
    add(de ? "Kopfsätze (NUM_OREC): " : "Overview records (NUM_OREC): ", std::to_string(o.numOrec));
    add(de ? "Sätze je Teilgitterkopf (NUM_SREC): " : "Records per sub-grid header (NUM_SREC): ", std::to_string(o.numSrec));
    add(de ? "Anzahl Teilgitter (NUM_FILE): " : "Number of sub-grids (NUM_FILE): ", std::to_string(o.numFile));
    // Shows the raw GS_TYPE (escaped) next to the unit name derived from file.units, so a field
    // with unusual spacing or case can be seen beside the unit it was read as.
    add(de ? "Einheit (GS_TYPE): " : "Unit (GS_TYPE): ", printableValue(o.gsType) + " (" + unitName(file.units, language) + ")");
    add(de ? "Version (VERSION): " : "Version (VERSION): ", printableValue(o.version));
    // The key names are trimmed and placed inside the label itself, not escaped; only the system
    // values go through printableValue.
    std::string keyF = trimmed(o.keySystemF), keyT = trimmed(o.keySystemT);
    // The c_str() of the temporary label stays valid until the end of the full expression, and add
    // copies it into t before then.
    add((std::string(de ? "Quellsystem (" : "Source system (") + keyF + "): ").c_str(), printableValue(o.systemF));
    add((std::string(de ? "Zielsystem (" : "Target system (") + keyT + "): ").c_str(), printableValue(o.systemT));
    add(de ? "Große Halbachse Quellellipsoid [m] (MAJOR_F): " : "Semi-major axis, source ellipsoid [m] (MAJOR_F): ",
        formatFixed(o.majorF));
    add(de ? "Kleine Halbachse Quellellipsoid [m] (MINOR_F): " : "Semi-minor axis, source ellipsoid [m] (MINOR_F): ",
        formatFixed(o.minorF));
    add(de ? "Große Halbachse Zielellipsoid [m] (MAJOR_T): " : "Semi-major axis, target ellipsoid [m] (MAJOR_T): ",
        formatFixed(o.majorT));
    add(de ? "Kleine Halbachse Zielellipsoid [m] (MINOR_T): " : "Semi-minor axis, target ellipsoid [m] (MINOR_T): ",
        formatFixed(o.minorT));
    for (const FixUp& f : file.fixUps)
        add(de ? "Hinweis: " : "Note: ", fixUpText(f, language));
    return t;
}

// Builds the header text of one sub-grid (index from 0). Each line shows the raw value in file
// units (longitudes positive west), and the limits and increments are shown in degrees as well.
// Readers of this text look for the labels set out in the file's head comment, so those labels
// must keep their spelling and stay where they are.
static std::string oneGridText(const GridFile& file, size_t index, Language language)
{
    const bool de = language == Language::German;
    const SubGrid& g = file.grids[index];
    const std::string unit = unitName(file.units, language);
    double deg[4];
    // Fills deg with the limits in degrees, east positive, in the order south, north, east, west,
    // which is the order of the four lines below.
    file.limitsDegrees(index, deg);
    const double f = file.toDegrees();
    std::string t;
    auto add = [&](const std::string& text) {
        t += text;
        t += kCrLf;
    };
    // Sub-grids are numbered from 1 in the text, e.g. index 0 of 3 grids gives "Sub-grid 1 of 3".
    add((de ? "Teilgitter " : "Sub-grid ") + std::to_string(index + 1) + (de ? " von " : " of ") +
        std::to_string(file.grids.size()) + " (SUB_NAME): " + printableValue(g.name));
    std::string parent = (de ? "Übergeordnetes Gitter (PARENT): " : "Parent grid (PARENT): ") + printableValue(g.parent);
    // parentIndex counts from 0, and adding 1 makes it match the numbering above; a top-level grid
    // (parentIndex below 0) shows only its PARENT field.
    if (g.parentIndex >= 0)
        parent += (de ? " = Teilgitter " : " = sub-grid ") + std::to_string(g.parentIndex + 1);
    add(parent);
    add((de ? "Erstellt (CREATED): " : "Created (CREATED): ") + printableValue(g.created));
    add((de ? "Geändert (UPDATED): " : "Updated (UPDATED): ") + printableValue(g.updated));
    // The prefix joins the label: English gives "south border [degree]: ", and German gives
    // "Süd-Begrenzung [Grad]: " through the hyphen before the label.
    const char* border = de ? "Begrenzung [Grad]: " : "border [degree]: ";
    add((de ? "Süd (S_LAT): " : "South (S_LAT): ") + formatFixed(g.sLat) + " " + unit + (de ? ", Süd-" : ", south ") +
        border + formatFixed(deg[0]));
    add((de ? "Nord (N_LAT): " : "North (N_LAT): ") + formatFixed(g.nLat) + " " + unit + (de ? ", Nord-" : ", north ") +
        border + formatFixed(deg[1]));
    add((de ? "Ost (E_LONG, positiv nach Westen): " : "East (E_LONG, positive west): ") + formatFixed(g.eLong) + " " +
        unit + (de ? ", Ost-" : ", east ") + border + formatFixed(deg[2]));
    add((de ? "West (W_LONG, positiv nach Westen): " : "West (W_LONG, positive west): ") + formatFixed(g.wLong) + " " +
        unit + (de ? ", West-" : ", west ") + border + formatFixed(deg[3]));
    // The degree value is the increment times the file's degrees-per-unit factor, from the same
    // toDegrees that extractArea divides by.
    add((de ? "Maschenweite (LAT_INC): " : "Increment (LAT_INC): ") + formatFixed(g.latInc) + " " + unit +
        (de ? ", Breite [Grad]: " : ", latitude [degree]: ") + formatFixed(g.latInc * f));
    add((de ? "Maschenweite (LONG_INC): " : "Increment (LONG_INC): ") + formatFixed(g.longInc) + " " + unit +
        (de ? ", Länge [Grad]: " : ", longitude [degree]: ") + formatFixed(g.longInc * f));
    // Rows, columns and GS_COUNT are each printed as stored, so a header whose count does not
    // equal rows x columns shows both values.
    add((de ? "Knoten (GS_COUNT): " : "Nodes (GS_COUNT): ") + std::to_string(g.rows) + (de ? " Zeilen x " : " rows x ") +
        std::to_string(g.cols) + (de ? " Spalten, Gitterwerte: " : " columns, grid values: ") + std::to_string(g.gsCount));
    return t;
}

// grid counts from 1, and 0 means every sub-grid. The blocks are joined by one extra CR LF, so
// with each block already ending in CR LF an empty line separates them.
std::string gridHeaderText(const GridFile& file, unsigned grid, Language language)
{
    if (grid != 0)
        return oneGridText(file, grid - 1, language);
    std::string t;
    for (size_t i = 0; i < file.grids.size(); ++i) {
        if (i > 0)
            t += kCrLf;
        t += oneGridText(file, i, language);
    }
    return t;
}

} // namespace pravix
