// Language files and window texts.
#include "foundation/language.h"

#include "foundation/codePage.h"
#include "foundation/fastString.h"
#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/settings.h"
#include "platform/gui/application.h"
#include "platform/sys/asciiCase.h"
#include "platform/sys/codepage.h"

#include <cstdio>

namespace {

// Byte limit handed to getIniString for every lookup, so one text is read to at most 999 bytes.
const unsigned kBuffer = 1000;

// The two files and their code pages, looked up anew for every reader call.
struct Lookup {
    std::string current;
    std::string english;
    unsigned currentCodePage = 0;
    unsigned englishCodePage = 0;

    // The language is taken from state.gcSprache when the object is built, so each reader makes
    // its own Lookup and sees the language current at that call.
    Lookup()
        : current(getSprachPfad(state.gcSprache)), english(getSprachPfad("eng")),
          currentCodePage(getSprachCodePage(state.gcSprache)), englishCodePage(getSprachCodePage("eng"))
    {
    }

    // The text of one key, converted to UTF-8 from the code page of the file it came from.
    bool get(const std::string& section, const std::string& key, std::string& text) const
    {
        // cp follows the file the text actually came from: it starts as the current file's code
        // page and switches to the English one only when the fallback is read.
        unsigned cp = currentCodePage;
        text = current.empty() ? std::string() : getIniString(section, key, current, kBuffer);
        if (text.empty()) {
            cp = englishCodePage;
            text = english.empty() ? std::string() : getIniString(section, key, english, kBuffer);
        }
        if (text.empty())
            return false;
        // A code page of 0 means the text is used as read; when conversion fails the unconverted
        // text stays.
        if (cp > 0) {
            std::string converted;
            std::size_t length = 0;
            if (convMultiByte2MultiByte(text, cp, converted, length, 0))
                text = converted;
        }
        return true;
    }
};

} // namespace

std::vector<SprachEintrag> spracheTabelleLaden(const std::string& folder)
{
    std::vector<SprachEintrag> table;
    // Each file matching the pattern in the folder becomes at most one row.
    for (const DirEintrag& f : directoryA({folder + "mvk_???.lng"})) {
        const std::string file = folder + f.cName;
        SprachEintrag row;
        std::string iso = getIniString("LANGUAGE", "LANG_ISO", file);
        // Without LANG_ISO the code comes from the file name: "mvk_eng.lng".substr(4, 3) gives
        // "eng"; lowering it lets exact comparisons in getSprachPfad and isSprache match.
        row.cCode = asciiLower(iso.empty() ? f.cName.substr(4, 3) : iso);
        // "ger" gets number 1, every other code 2.
        row.nNummer = row.cCode == "ger" ? 1 : 2;
        row.cPfad = file;
        row.cName = getIniString("LANGUAGE", "LANG_TEXT", file);
        long long cpFile = static_cast<long long>(zahlWert(getIniString("LANGUAGE", "LANG_CODEPAGE_FILE", file)));
        long long cpComp = static_cast<long long>(zahlWert(getIniString("LANGUAGE", "LANG_CODEPAGE_COMP", file)));
        const long long acp = GetACP();
        // A file code page is kept only when it lies in 1..65535, is valid here and differs from
        // the system code page; with cpFile 1252 on a system whose code page is 1252 it becomes 0,
        // so no conversion is done later.
        row.nCodePage = (cpFile > 0 && cpFile <= 0xFFFF && IsValidCodePage(static_cast<UINT>(cpFile)) && cpFile != acp)
                            ? static_cast<unsigned>(cpFile)
                            : 0;
        // UTF-8 shows every language, so no language needs another system code page here.
        row.lWarnung = !(acp == CP_UTF8 || (cpComp > 0 && cpComp == acp));
        // The display name is text of the file like any other: shown in UTF-8.
        if (row.nCodePage > 0) {
            std::string name;
            std::size_t length = 0;
            // On failure the display name stays as read from the file.
            if (convMultiByte2MultiByte(row.cName, row.nCodePage, name, length, 0))
                row.cName = name;
        }
        if (!row.cName.empty())
            table.push_back(std::move(row));
    }
    // The placeholder keeps the table from being empty, so a caller can always read its first row.
    if (table.empty())
        table.push_back(SprachEintrag{"???", 2, folder + "mvk_???.lng", "No language files found", 0, false});
    return table;
}

std::string getSprachPfad(const std::string& code)
{
    // The first row with exactly this code wins; codes are stored lower case, so an upper-case
    // code finds nothing.
    for (const SprachEintrag& row : state.gaSprachen)
        if (row.cCode == code)
            return row.cPfad;
    return {};
}

unsigned getSprachCodePage(const std::string& code)
{
    for (const SprachEintrag& row : state.gaSprachen)
        if (row.cCode == code)
            return row.nCodePage;
    return 0;
}

bool isSprache(const std::string& code)
{
    if (code.empty())
        return false;
    for (const SprachEintrag& row : state.gaSprachen)
        if (row.cCode == code)
            return true;
    return false;
}

std::vector<ControlText> getSprachFileControl(const std::string& windowClass,
                                              const std::vector<std::string>& controlNames)
{
    ProcessPendingMessagesNoInput();
    Lookup lookup;
    const std::string section = windowClass + "_CONTROL";
    // Rows are sized up front so row i belongs to controlNames[i]; a skipped empty name keeps two
    // empty texts.
    std::vector<ControlText> rows(controlNames.size());
    for (size_t i = 0; i < controlNames.size(); ++i) {
        if (controlNames[i].empty())
            continue;
        std::string text;
        // Captions get CR LF, descriptions only LF, for "<LF>".
        if (lookup.get(section, controlNames[i] + "_C", text))
            rows[i].cCaption = replaceAll(text, "<LF>", "\r\n");
        if (lookup.get(section, controlNames[i] + "_D", text))
            rows[i].cDescription = replaceAll(text, "<LF>", "\n");
    }
    return rows;
}

std::vector<std::string> getSprachFileText(const std::string& windowClass, const std::string& suffix)
{
    Lookup lookup;
    const std::string section = windowClass + suffix;
    // Every entry starts as "-", which stays wherever no text is read.
    std::vector<std::string> texts(100, "-");
    for (int n = 1; n <= 100; ++n) {
        // "STRING_001" to "STRING_100": three digits, with leading zeros.
        const std::string key = "STRING_" + std::string(n < 100 ? 1 : 0, '0') + std::string(n < 10 ? 1 : 0, '0') +
                                std::to_string(n);
        std::string text;
        // Reading stops at the first number missing in both files: with STRING_005 absent, entries
        // 5 to 100 stay "-" even when STRING_006 exists.
        if (!lookup.get(section, key, text))
            break;
        // "<LF>" is replaced before "<#>".
        texts[static_cast<size_t>(n - 1)] = replaceAll(replaceAll(text, "<LF>", "\r\n"), "<#>", "#");
    }
    return texts;
}

std::vector<std::vector<std::string>> getSprachFileMenue(const std::string& windowClass,
                                                         const std::vector<std::string>& itemNames)
{
    Lookup lookup;
    const std::string section = windowClass + "_MENUE";
    std::vector<std::vector<std::string>> rows(itemNames.size());
    for (size_t i = 0; i < itemNames.size(); ++i) {
        std::string caption;
        std::string description;
        // The description is looked up only after a caption was found, so a missing caption gives
        // {"-"} even where a description exists.
        if (!lookup.get(section, itemNames[i] + "_C", caption))
            rows[i] = {"-"};
        else if (lookup.get(section, itemNames[i] + "_D", description))
            rows[i] = {caption, description};
        else
            rows[i] = {caption};
    }
    return rows;
}
