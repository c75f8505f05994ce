/*
 * Reads the plain-text form layout format into FormLayout and LayoutControl values and converts
 * their dialog-unit rectangles to pixels. Load looks first among texts registered by name, then in
 * a file under the layout folder, and passes the text to Parse, which splits each line into words
 * and dispatches on the first word. Registration and file names are lowered in ASCII, so lookups
 * ignore case. Pixel conversion takes the layout font's base units from DialogBaseUnits, which
 * measures a substituted face with Qt and caches the result per face and size for the life of the
 * process.
 */
#include "platform/gui/formLayout.h"
#include "platform/sys/asciiCase.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Empty means the default folder beside the executable.
std::string& folderSetting()
{
    static std::string folder;
    return folder;
}

// Keyed by the lower-cased name; a second registration under the same name replaces the first.
std::map<std::string, std::string>& registeredTexts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}

// Splits a line into words; double-quoted texts are one word (quotes removed, \" and \\ unescaped).
// The flag tells which words were quoted. FALSE on an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted)
{
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash takes the next character literally, whatever it is. A backslash that
                // is the last character is added as is, and the text then counts as unterminated.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed)
                return false;
            words.push_back(word);
            quoted.push_back(true);
        } else {
            // Unquoted words end only at whitespace, so a quote inside one, as in a"b, stays part
            // of the word.
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            words.push_back(line.substr(start, i - start));
            quoted.push_back(false);
        }
    }
    return true;
}

bool toInt(const std::string& s, int& value)
{
    if (s.empty())
        return false;
    size_t pos = 0;
    try {
        // Base 10. Trailing characters, out-of-range input (stol throws) and values outside
        // ±100000 all fail, and value is left unchanged on failure. Example: "12" gives 12, while
        // "12px" fails.
        const long v = std::stol(s, &pos, 10);
        if (pos != s.size() || v < -100000 || v > 100000)
            return false;
        value = static_cast<int>(v);
    } catch (...) {
        return false;
    }
    return true;
}

// The control class names Parse accepts, compared case-sensitively.
const char* const kClasses[] = {"PushButton", "FixedText",   "SingleLineEdit", "MultiLineEdit",
                                "CheckBox",   "RadioButton", "GroupBox",       "HorizontalSlider",
                                "ListBox",    "FixedIcon",   "FixedBitmap"};

} // namespace

bool LayoutControl::HasStyle(const std::string& style) const
{
    // Parse stores styles in lower case, so the query is lowered to match.
    const std::string s = asciiLower(style);
    return std::find(styles.begin(), styles.end(), s) != styles.end();
}

const LayoutControl* FormLayout::Find(int id) const
{
    for (const LayoutControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool FormLayout::HasStyle(const std::string& style) const
{
    const std::string s = asciiLower(style);
    return std::find(styles.begin(), styles.end(), s) != styles.end();
}

bool FormLayout::Parse(const std::string& text, FormLayout& layout, std::string& error)
{
    // The output is reset first, so on failure it holds whatever was parsed before the bad line.
    layout = FormLayout();
    // A UTF-8 byte-order mark at the start is not part of the text.
    const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::istringstream in(bom ? text.substr(3) : text);
    std::string line;
    int lineNo = 0;
    bool haveForm = false;
    // Puts the current line number into the error and returns false, so each check can simply
    // return fail(...).
    auto fail = [&](const std::string& what) {
        error = "layout line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // For CRLF text, the carriage return left by getline is dropped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> w;
        std::vector<bool> q;
        if (!splitWords(line, w, q))
            return fail("unterminated text");
        // Only an unquoted first word starting with # marks a comment. A quoted first word such as
        // "#x" reaches the keyword check and fails as unknown.
        if (w.empty() || (!q[0] && w[0][0] == '#'))
            continue;
        const std::string key = asciiLower(w[0]);
        // Keywords ignore case. A repeated keyword overwrites the earlier value, while style and
        // control lines add to their lists.
        if (key == "form") {
            if (w.size() != 2)
                return fail("form needs a name");
            layout.name = w[1];
            haveForm = true;
        } else if (key == "caption") {
            if (w.size() != 2 || !q[1])
                return fail("caption needs one quoted text");
            layout.caption = w[1];
        } else if (key == "font") {
            if (w.size() != 3 || !toInt(w[2], layout.fontPoints) || layout.fontPoints <= 0)
                return fail("font needs a face and a size in points");
            layout.fontFace = w[1];
        } else if (key == "size") {
            // x and y may be negative; only width and height must be non-negative.
            if (w.size() != 5 || !toInt(w[1], layout.x) || !toInt(w[2], layout.y) ||
                !toInt(w[3], layout.width) || !toInt(w[4], layout.height) || layout.width < 0 ||
                layout.height < 0)
                return fail("size needs x, y, width and height");
        } else if (key == "style") {
            for (size_t i = 1; i < w.size(); ++i)
                layout.styles.push_back(asciiLower(w[i]));
        } else if (key == "control") {
            // At least nine words: the keyword, id, class, name, caption and four numbers; any
            // further words are style words.
            if (w.size() < 9)
                return fail("control needs id, class, name, caption, x, y, width and height");
            LayoutControl c;
            if (!toInt(w[1], c.id) || c.id <= 0)
                return fail("bad control id");
            c.className = w[2];
            if (std::none_of(std::begin(kClasses), std::end(kClasses),
                             [&](const char* k) { return c.className == k; }))
                return fail("unknown control class " + c.className);
            c.name = w[3];
            // The caption must be quoted even when empty, written "".
            if (!q[4])
                return fail("the caption must be a quoted text");
            c.caption = w[4];
            if (!toInt(w[5], c.x) || !toInt(w[6], c.y) || !toInt(w[7], c.width) || !toInt(w[8], c.height) ||
                c.width < 0 || c.height < 0)
                return fail("bad control position or size");
            for (size_t i = 9; i < w.size(); ++i)
                c.styles.push_back(asciiLower(w[i]));
            // Ids must be unique within the layout; each id is checked against the controls
            // already added, in file order.
            if (layout.Find(c.id) != nullptr)
                return fail("control id " + std::to_string(c.id) + " used twice");
            layout.controls.push_back(c);
        } else {
            return fail("unknown keyword " + w[0]);
        }
    }
    // The form line may appear anywhere, but a text without one fails after all its lines have
    // parsed.
    if (!haveForm) {
        error = "layout has no form line";
        return false;
    }
    return true;
}

bool FormLayout::Load(const std::string& name, FormLayout& layout, std::string& error)
{
    const std::string key = asciiLower(name);
    // Registered texts shadow files. Their parse errors carry no path prefix; errors from files
    // do.
    auto it = registeredTexts().find(key);
    if (it != registeredTexts().end())
        return Parse(it->second, layout, error);
    const std::string path = LayoutFolder() + key + ".layout";
    // Binary mode keeps the bytes unchanged; Parse itself drops the CR at line ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "Cannot read the dialog layout " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Parse(text.str(), layout, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void SetLayoutFolder(const std::string& folder)
{
    folderSetting() = folder;
    // Adds a trailing slash so that LayoutFolder() + name forms a path; an empty folder restores
    // the default.
    if (!folderSetting().empty() && folderSetting().back() != '/')
        folderSetting() += '/';
}

std::string LayoutFolder()
{
    if (!folderSetting().empty())
        return folderSetting();
    // The default is recomputed on each call from the executable's folder.
    return QCoreApplication::applicationDirPath().toStdString() + "/ProgData/layouts/";
}

void RegisterLayoutText(const std::string& name, const std::string& text)
{
    registeredTexts()[asciiLower(name)] = text;
}

std::string SubstituteFontFace(const std::string& face)
{
    const std::string f = asciiLower(face);
    // Compared in lower case, so "ARIAL" maps too. An empty face maps to Liberation Sans, and
    // unknown faces come back in their original spelling.
    if (f == "ms shell dlg" || f == "ms shell dlg 2" || f == "ms sans serif" || f == "arial" || f.empty())
        return "Liberation Sans";
    if (f == "times new roman")
        return "Liberation Serif";
    if (f == "courier new")
        return "Liberation Mono";
    return face;
}

SIZE DialogBaseUnits(const std::string& face, int points)
{
    // Keyed by the face as named, before substitution, plus the size, so "Arial/8" and "MS Shell
    // Dlg/8" are measured separately even though they resolve to one face.
    static QHash<QString, SIZE> cache;
    const QString key = QString::fromStdString(face) + QLatin1Char('/') + QString::number(points);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont font(QString::fromStdString(SubstituteFontFace(face)));
    // Example: 8 points gives (768 + 36) / 72 = 11 pixels.
    font.setPixelSize(std::max(1, (points * 96 + 36) / 72)); // points at 96 dots per inch, rounded
    const QFontMetrics fm(font);
    // The platform's average width: the width of the 52 letters, divided by 52, rounded.
    const int letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26 rounds to the nearest value: letters 338 pixels wide give (338 + 26) / 52 = 7.
    // Both units are at least 1.
    const SIZE units{std::max(1, (letters + 26) / 52), std::max(1, fm.height())};
    cache.insert(key, units);
    return units;
}

RECT DialogUnitsToPixels(const FormLayout& layout, int x, int y, int width, int height)
{
    // Example with base units 7 by 15: x 10, y 180, width 50, height 14 give left (70+2)/4 = 18,
    // top (2700+4)/8 = 338, right (420+2)/4 = 105 and bottom (2910+4)/8 = 364.
    const SIZE base = DialogBaseUnits(layout.fontFace, layout.fontPoints);
    // MulDiv rounding: halves away from zero.
    auto mulDiv = [](int v, int num, int den) {
        // The product is taken in 64 bits so that large coordinates times a base unit cannot
        // overflow. Negative values round as the mirror of positive ones, so x 10 at cx 7 gives 18
        // and x -10 gives -18.
        const long long p = static_cast<long long>(v) * num;
        return static_cast<LONG>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
    };
    // Each edge is converted on its own, so that controls that meet in dialog units meet in pixels
    // too: a control ending at the dialog's bottom edge ends at its bottom pixel, never one below.
    return RECT{mulDiv(x, base.cx, 4), mulDiv(y, base.cy, 8), mulDiv(x + width, base.cx, 4),
                mulDiv(y + height, base.cy, 8)};
}
