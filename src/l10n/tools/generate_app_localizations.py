#!/usr/bin/env python3
"""Checks the text catalogue and turns it into the C++ class AppLocalizations.

The catalogue is one JSON file per language in one folder. en.json declares
every key (its arguments, its plural argument and the English text); the other
files hold only that language's texts. See catalogue/README.md for the format.

  generate_app_localizations.py CATALOGUE_DIR --out OUT_DIR   check and generate
  generate_app_localizations.py CATALOGUE_DIR --check         check only
  generate_app_localizations.py CATALOGUE_DIR --list-missing  list untranslated keys

Exit status 1 and one line per problem on stderr when the catalogue is wrong.
"""
import argparse
import json
import os
import re
import sys

LANGUAGES = ["ar", "de", "en", "es", "fr", "pt"]  # lookup order, also the supported list
SOURCE_LANGUAGE = "en"
ARG_TYPES = {"int": "qint64", "String": "const QString&", "Object": "const TextArg&"}
KEY_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while xor xor_eq signals slots emit foreach forever
unix linux appLanguage localeName textDirection keyCount keyName pattern""".split())


class CatalogueError(Exception):
    pass


# --- message syntax -------------------------------------------------------
# Plain text with {name} placeholders and {name, plural, one{...} other{...}}
# selects; branches may hold placeholders and further selects. Every other
# character, apostrophes and '#' included, is literal.

def parse_message(text, pos=0, depth=0):
    """Returns (nodes, end). Nodes: str, ('arg', name), ('plural', name, one, other)."""
    nodes = []
    buf = []
    n = len(text)
    while pos < n:
        c = text[pos]
        if c == "}":
            if depth == 0:
                raise CatalogueError("unmatched '}' at offset %d" % pos)
            break
        if c != "{":
            buf.append(c)
            pos += 1
            continue
        if buf:
            nodes.append("".join(buf))
            buf = []
        m = re.compile(r"\{\s*([A-Za-z][A-Za-z0-9]*)\s*(\}|,)").match(text, pos)
        if not m:
            raise CatalogueError("malformed placeholder at offset %d" % pos)
        name = m.group(1)
        if m.group(2) == "}":
            nodes.append(("arg", name))
            pos = m.end()
            continue
        m2 = re.compile(r"\s*plural\s*,").match(text, m.end())
        if not m2:
            raise CatalogueError("only 'plural' selects are allowed, at offset %d" % pos)
        pos = m2.end()
        branches = {}
        while True:
            m3 = re.compile(r"\s*(\}|([A-Za-z=0-9]+)\s*\{)").match(text, pos)
            if not m3:
                raise CatalogueError("malformed plural select for '%s'" % name)
            if m3.group(1) == "}":
                pos = m3.end()
                break
            selector = m3.group(2)
            if selector not in ("one", "other"):
                raise CatalogueError("plural select for '%s' has form '%s'; only 'one' and 'other' exist"
                                     % (name, selector))
            if selector in branches:
                raise CatalogueError("plural select for '%s' repeats '%s'" % (name, selector))
            inner, end = parse_message(text, m3.end(), depth + 1)
            if end >= n or text[end] != "}":
                raise CatalogueError("unclosed plural branch '%s' of '%s'" % (selector, name))
            branches[selector] = inner
            pos = end + 1
        if set(branches) != {"one", "other"}:
            raise CatalogueError("plural select for '%s' needs both 'one' and 'other'" % name)
        nodes.append(("plural", name, branches["one"], branches["other"]))
    if depth > 0 and pos >= n:
        raise CatalogueError("unclosed '{'")
    if buf:
        nodes.append("".join(buf))
    return nodes, pos


def message_names(nodes, placeholders, plurals):
    for node in nodes:
        if isinstance(node, str):
            continue
        if node[0] == "arg":
            placeholders.add(node[1])
        else:
            plurals.add(node[1])
            message_names(node[2], placeholders, plurals)
            message_names(node[3], placeholders, plurals)


def analyse(text):
    nodes, _ = parse_message(text)
    placeholders, plurals = set(), set()
    message_names(nodes, placeholders, plurals)
    return placeholders, plurals


# --- loading and checking -------------------------------------------------

def load_json(path, problems):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        problems.append("%s: language file is missing" % os.path.basename(path))
    except (json.JSONDecodeError, UnicodeDecodeError) as e:
        problems.append("%s: not valid JSON: %s" % (os.path.basename(path), e))
    return None


def check_header(doc, lang, fname, problems):
    if doc.get("locale") != lang:
        problems.append("%s: 'locale' must be \"%s\"" % (fname, lang))
    if doc.get("direction") not in ("ltr", "rtl"):
        problems.append("%s: 'direction' must be \"ltr\" or \"rtl\"" % fname)
    if not isinstance(doc.get("messages"), dict):
        problems.append("%s: 'messages' must be an object" % fname)
        return False
    return True


def load_catalogue(folder):
    problems = []
    docs = {lang: load_json(os.path.join(folder, lang + ".json"), problems) for lang in LANGUAGES}
    if problems:
        raise CatalogueError("\n".join(problems))
    for lang in LANGUAGES:
        check_header(docs[lang], lang, lang + ".json", problems)
    if problems:
        raise CatalogueError("\n".join(problems))

    source = docs[SOURCE_LANGUAGE]
    allow_missing = bool(source.get("allowMissingTranslations", False))
    keys = {}
    for key, entry in source["messages"].items():
        where = "en.json: %s" % key
        if not KEY_RE.match(key):
            problems.append("%s: keys are lower camel case" % where)
            continue
        if not isinstance(entry, dict) or not isinstance(entry.get("text"), str):
            problems.append("%s: needs a 'text'" % where)
            continue
        cpp_name = entry.get("cppName", key)
        if cpp_name in CPP_KEYWORDS:
            problems.append("%s: '%s' cannot be a C++ member name; give it a 'cppName'" % (where, cpp_name))
        args = entry.get("args", [])
        arg_names = [a.get("name") for a in args]
        bad = [a for a in args if a.get("type") not in ARG_TYPES or not KEY_RE.match(str(a.get("name")))]
        if bad or len(set(arg_names)) != len(arg_names):
            problems.append("%s: arguments need distinct names and a type out of %s"
                            % (where, ", ".join(ARG_TYPES)))
            continue
        keys[key] = {"cpp": cpp_name, "args": args, "plural": entry.get("plural"),
                     "sameAs": entry.get("sameAs"), "texts": {"en": entry["text"]}}
    cpp_names = [k["cpp"] for k in keys.values()]
    for dup in sorted({c for c in cpp_names if cpp_names.count(c) > 1}):
        problems.append("en.json: two keys make the member '%s'" % dup)

    expected = source.get("keyCount")
    if expected != len(source["messages"]):
        problems.append("en.json: holds %d keys but 'keyCount' says %s" % (len(source["messages"]), expected))

    missing = {lang: [] for lang in LANGUAGES if lang != SOURCE_LANGUAGE}
    for lang in LANGUAGES:
        if lang == SOURCE_LANGUAGE:
            continue
        messages = docs[lang]["messages"]
        for key in messages:
            if key not in keys and key in source["messages"]:
                continue  # already reported on en.json
            if key not in keys:
                problems.append("%s.json: %s: no such key in en.json" % (lang, key))
            elif keys[key]["sameAs"]:
                problems.append("%s.json: %s: takes the text of '%s'; remove it here"
                                % (lang, key, keys[key]["sameAs"]))
        for key, info in keys.items():
            if info["sameAs"]:
                continue
            text = messages.get(key)
            if text is None:
                missing[lang].append(key)
                if not allow_missing:
                    problems.append("%s.json: %s: missing" % (lang, key))
                continue
            if not isinstance(text, str):
                problems.append("%s.json: %s: the text must be a string" % (lang, key))
                continue
            info["texts"][lang] = text

    for key, info in keys.items():
        target = info["sameAs"]
        if target:
            if target not in keys or keys[target]["sameAs"]:
                problems.append("en.json: %s: 'sameAs' must name a key with texts of its own" % key)
                continue
            if info["args"] or keys[target]["args"]:
                problems.append("en.json: %s: 'sameAs' is for keys without arguments" % key)
                continue
            if info["texts"]["en"] != keys[target]["texts"]["en"]:
                problems.append("en.json: %s: English text differs from '%s'" % (key, target))
            for lang in LANGUAGES:
                if lang != "en" and lang in keys[target]["texts"]:
                    info["texts"][lang] = keys[target]["texts"][lang]
        check_key(key, info, problems)

    if problems:
        raise CatalogueError("\n".join(problems))
    directions = {lang: docs[lang]["direction"] for lang in LANGUAGES}
    return keys, directions, missing


def check_key(key, info, problems):
    arg_types = {a["name"]: a["type"] for a in info["args"]}
    plural = info["plural"]
    if plural is not None and arg_types.get(plural) != "int":
        problems.append("en.json: %s: the plural argument must be an int argument" % key)
        return
    expected = None
    for lang in LANGUAGES:
        text = info["texts"].get(lang)
        if text is None:
            continue
        where = "%s.json: %s" % (lang, key)
        if text.strip() == "":
            problems.append("%s: empty text" % where)
            continue
        try:
            placeholders, plurals = analyse(text)
        except CatalogueError as e:
            problems.append("%s: %s" % (where, e))
            continue
        unknown = (placeholders | plurals) - set(arg_types)
        if unknown:
            problems.append("%s: unknown placeholder %s" % (where, ", ".join(sorted(unknown))))
        bad_plural = plurals - ({plural} if plural else set())
        if bad_plural:
            problems.append("%s: plural select on %s, which is not the key's plural argument"
                            % (where, ", ".join(sorted(bad_plural))))
        if lang == SOURCE_LANGUAGE:
            expected = placeholders | plurals
            if expected != set(arg_types):
                problems.append("%s: the text must use every argument (%s)" % (where, ", ".join(arg_types)))
            if plural and plural not in plurals:
                problems.append("%s: declares plural '%s' but has no plural select" % (where, plural))
        elif expected is not None and (placeholders | plurals) != expected:
            problems.append("%s: placeholders {%s} differ from English {%s}"
                            % (where, ", ".join(sorted(placeholders | plurals)), ", ".join(sorted(expected))))


# --- C++ output -----------------------------------------------------------

def cpp_string(text):
    out = []
    for ch in text:
        cp = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp < 0x20 or cp == 0x7F:
            out.append("\\x%02x\"u\"" % cp)
        elif cp <= 0xFFFF:
            out.append("\\u%04X" % cp)
        else:
            out.append("\\U%08X" % cp)
    return 'u"' + "".join(out) + '"'


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def english_comment(text):
    line = text.replace("\\", "\\\\").replace("\n", "\\n")
    return '"%s"' % (line if len(line) <= 100 else line[:97] + "...")


def signature(info):
    return ", ".join("%s %s" % (ARG_TYPES[a["type"]], a["name"]) for a in info["args"])


def arg_expr(a):
    name = a["name"]
    if a["type"] == "int":
        return "MessageArg{u\"%s\", QString::number(%s), %s}" % (name, name, name)
    if a["type"] == "Object":
        return "MessageArg{u\"%s\", %s.text(), 0}" % (name, name)
    return "MessageArg{u\"%s\", %s, 0}" % (name, name)


def generate(keys, directions, out_dir):
    names = sorted(keys)
    header = [
        "// Generated from src/l10n/catalogue by generate_app_localizations.py. Do not edit.",
        "#pragma once",
        "",
        "#include \"l10n/app_language.h\"",
        "#include \"l10n/text_arg.h\"",
        "",
        "#include <QLocale>",
        "#include <QString>",
        "#include <QStringView>",
        "",
        "#include <stdexcept>",
        "",
        "namespace quorvane {",
        "",
        "// Raised for a locale whose language has no catalogue.",
        "class UnsupportedLocaleError : public std::runtime_error {",
        "public:",
        "    using std::runtime_error::runtime_error;",
        "};",
        "",
        "// Every text the application shows, in one language. Cheap to copy; never changes.",
        "class AppLocalizations {",
        "public:",
        "    explicit AppLocalizations(AppLanguage language) noexcept : m_language(language) {}",
        "",
        "    AppLanguage appLanguage() const { return m_language; }",
        "    // \"ar\", \"de\", \"en\", \"es\", \"fr\" or \"pt\".",
        "    QString localeName() const;",
        "    Qt::LayoutDirection textDirection() const;",
        "",
        "    // The catalogue's keys and stored texts, for checks and tools.",
        "    static constexpr int keyCount() { return %d; }" % len(names),
        "    static QStringView keyName(int index);",
        "    QStringView pattern(int index) const;",
        "",
    ]
    for key in names:
        info = keys[key]
        header.append("    // %s" % english_comment(info["texts"]["en"]))
        if info["args"]:
            header.append("    QString %s(%s) const;" % (info["cpp"], signature(info)))
        else:
            header.append("    QString %s() const;" % info["cpp"])
    header += [
        "",
        "private:",
        "    AppLanguage m_language;",
        "};",
        "",
        "// The catalogue of the locale's language; script and territory are ignored.",
        "// Throws UnsupportedLocaleError for any other language.",
        "AppLocalizations lookupAppLocalizations(const QLocale& locale);",
        "// Same, for a locale written as codes joined by '_' or '-' (\"pt_BR\").",
        "AppLocalizations lookupAppLocalizations(QStringView localeName);",
        "",
        "} // namespace quorvane",
        "",
    ]

    src = [
        "// Generated from src/l10n/catalogue by generate_app_localizations.py. Do not edit.",
        "#include \"l10n/app_localizations.h\"",
        "",
        "#include \"l10n/message_format.h\"",
        "",
        "namespace quorvane {",
        "namespace {",
        "",
        "struct StoredText {",
        "    const char16_t* text;",
        "    qsizetype size;",
        "};",
        "",
        "constexpr const char16_t* kKeyNames[%d] = {" % len(names),
    ]
    for key in names:
        src.append("    %s," % cpp_string(key))
    src += ["};", "", "constexpr StoredText kTexts[%d][%d] = {" % (len(LANGUAGES), len(names))]
    for lang in LANGUAGES:
        src.append("    { // %s" % lang)
        for key in names:
            text = keys[key]["texts"].get(lang, keys[key]["texts"]["en"])
            src.append("        {%s, %d}," % (cpp_string(text), utf16_length(text)))
        src.append("    },")
    src += [
        "};",
        "",
        "constexpr Qt::LayoutDirection kDirections[%d] = {%s};" % (
            len(LANGUAGES),
            ", ".join("Qt::RightToLeft" if directions[l] == "rtl" else "Qt::LeftToRight" for l in LANGUAGES)),
        "",
        "QString stored(AppLanguage language, int key) {",
        "    const StoredText& t = kTexts[static_cast<int>(language)][key];",
        "    // Static storage: the string can point at it without a copy.",
        "    return QString::fromRawData(reinterpret_cast<const QChar*>(t.text), t.size);",
        "}",
        "",
        "} // namespace",
        "",
        "static_assert(static_cast<int>(AppLanguage::ar) == 0 && static_cast<int>(AppLanguage::pt) == 5);",
        "",
        "QString AppLocalizations::localeName() const {",
        "    return languageCode(m_language);",
        "}",
        "",
        "Qt::LayoutDirection AppLocalizations::textDirection() const {",
        "    return kDirections[static_cast<int>(m_language)];",
        "}",
        "",
        "QStringView AppLocalizations::keyName(int index) {",
        "    return QStringView(kKeyNames[index]);",
        "}",
        "",
        "QStringView AppLocalizations::pattern(int index) const {",
        "    const StoredText& t = kTexts[static_cast<int>(m_language)][index];",
        "    return QStringView(t.text, t.size);",
        "}",
        "",
    ]
    for i, key in enumerate(names):
        info = keys[key]
        if not info["args"]:
            src += ["QString AppLocalizations::%s() const {" % info["cpp"],
                    "    return stored(m_language, %d);" % i, "}", ""]
            continue
        src.append("QString AppLocalizations::%s(%s) const {" % (info["cpp"], signature(info)))
        src.append("    const MessageArg args[] = {%s};" % ", ".join(arg_expr(a) for a in info["args"]))
        src.append("    return formatMessage(pattern(%d), args, m_language);" % i)
        src += ["}", ""]
    src += ["} // namespace quorvane", ""]

    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, "app_localizations.h"), "\n".join(header))
    write_if_changed(os.path.join(out_dir, "app_localizations_texts.cpp"), "\n".join(src))


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                os.utime(path)
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("catalogue", help="folder holding ar.json, de.json, en.json, ...")
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--out", help="folder to write app_localizations.h and app_localizations_texts.cpp")
    mode.add_argument("--check", action="store_true", help="check the catalogue only")
    mode.add_argument("--list-missing", action="store_true", help="list keys not yet translated")
    args = parser.parse_args(argv)
    try:
        keys, directions, missing = load_catalogue(args.catalogue)
    except CatalogueError as e:
        for line in str(e).splitlines():
            print("catalogue error: %s" % line, file=sys.stderr)
        return 1
    if args.list_missing:
        for lang, names in missing.items():
            for key in names:
                print("%s\t%s\t%s" % (lang, key, keys[key]["texts"]["en"].replace("\n", "\\n")))
        return 0
    if args.out:
        generate(keys, directions, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
