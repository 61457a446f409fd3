#include "l10n/message_format.h"

namespace quorvane {
namespace {

const MessageArg* findArg(std::span<const MessageArg> args, QStringView name) {
    for (const MessageArg& arg : args) {
        if (arg.name == name) return &arg;
    }
    return nullptr;
}

qsizetype skipSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Index just past the '}' that closes the '{' before `i`.
qsizetype skipBraced(QStringView s, qsizetype i) {
    int depth = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == u'{') {
            ++depth;
        } else if (s[i] == u'}' && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

// Plurals inside plurals deeper than any text of ours are left out, so no
// pattern can exhaust the stack.
constexpr int kMaxNesting = 8;

void append(QString& out, QStringView pattern, std::span<const MessageArg> args, AppLanguage language,
            int depth = 0) {
    if (depth > kMaxNesting) return;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const qsizetype open = pattern.indexOf(u'{', i);
        if (open < 0) {
            out += pattern.mid(i);
            return;
        }
        out += pattern.mid(i, open - i);
        qsizetype j = open + 1;
        while (j < n && pattern[j] != u'}' && pattern[j] != u',')
            ++j;
        const MessageArg* arg = findArg(args, pattern.mid(open + 1, j - open - 1).trimmed());
        if (j >= n || pattern[j] == u'}') {
            if (arg) out += arg->text;
            i = j + 1;
            continue;
        }
        // ", plural," then "one{...}" and "other{...}" in any order, then the closing '}'.
        const qsizetype kindEnd = pattern.indexOf(u',', j + 1);
        if (kindEnd < 0) return; // cut off before its forms: nothing more to show
        j = kindEnd + 1;
        QStringView one;
        QStringView other;
        for (j = skipSpaces(pattern, j); j < n && pattern[j] != u'}'; j = skipSpaces(pattern, j)) {
            const qsizetype brace = pattern.indexOf(u'{', j);
            if (brace < 0) break;
            const QStringView selector = pattern.mid(j, brace - j).trimmed();
            const qsizetype end = skipBraced(pattern, brace + 1);
            const QStringView branch = pattern.mid(brace + 1, end - brace - 2);
            (selector == u"one" ? one : other) = branch;
            j = end;
        }
        const bool useOne = arg && takesOneForm(language, arg->number);
        append(out, useOne ? one : other, args, language, depth + 1);
        i = j + 1;
    }
}

} // namespace

QString formatMessage(QStringView pattern, std::span<const MessageArg> args, AppLanguage language) {
    QString out;
    out.reserve(pattern.size() + 16);
    append(out, pattern, args, language);
    return out;
}

} // namespace quorvane
