// Helpers around numbered window texts.
#include "tools/windowText.h"

#include <charconv>

std::string fensterText(const std::vector<std::string>& texte, int n)
{
    // A value of 0, a negative one or one past the end gives "".
    if (n < 1 || static_cast<size_t>(n) > texte.size())
        return {};
    return texte[static_cast<size_t>(n - 1)];
}

std::string ersetzeErstes(std::string text, const std::string& with)
{
    // A text without "#" comes back unchanged.
    size_t at = text.find('#');
    if (at != std::string::npos)
        text.replace(at, 1, with);
    return text;
}

std::string ersetzeAlle(const std::string& text, const std::string& with)
{
    std::string out;
    // Since the result is built in a separate string, a "#" inside the replacement is never
    // replaced again.
    for (char c : text) {
        if (c == '#')
            out += with;
        else
            out += c;
    }
    return out;
}

bool istLeer(const std::string& text)
{
    // An empty text also has no other character, so it counts as empty.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

double textWert(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string number;
    // A "+" is dropped and only "-" kept, since std::from_chars does not accept a leading plus
    // sign.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if ((c == '.' || c == ',') && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or mark (such as "-" or ".") counts as no number; when from_chars reports out of
    // range, value is left at 0.0.
    if (!digits)
        return 0.0;
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}
