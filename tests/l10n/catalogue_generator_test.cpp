/*
 * Runs the Python catalogue generator as a separate process on small catalogues and checks what it
 * accepts. Each case starts from the same valid set of language files, changes it in memory,
 * writes it to a fresh temporary directory and starts the generator on that. The verdict rests on
 * three things together: the exit code, the error text and whether the generated sources exist.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// The adjacent literals are joined at compile time, so QUORVANE_TEST_DATA_DIR must expand to a
// string literal; cleanPath then folds the ".." steps.
const QString kGenerator = QDir::cleanPath(
    QStringLiteral(QUORVANE_TEST_DATA_DIR "/../../src/l10n/tools/generate_app_localizations.py"));

// A catalogue of two keys in six languages, as small as a fault can be shown in.
QJsonObject languageFile(const QString& code, const QJsonObject& messages) {
    return QJsonObject{{"locale", code}, {"direction", code == "ar" ? "rtl" : "ltr"}, {"messages", messages}};
}

// English describes each message as an object with its arguments and plural, while the other
// languages give bare texts that are checked against it.
QMap<QString, QJsonObject> validCatalogue() {
    QMap<QString, QJsonObject> files;
    files["en"] = languageFile(
        "en",
        QJsonObject{
            {"save", QJsonObject{{"text", "Save"}}},
            {"saveFailed",
             QJsonObject{{"args", QJsonArray{QJsonObject{{"name", "error"}, {"type", "String"}}}},
                         {"text", "Save failed: {error}"}}},
            {"itemCount", QJsonObject{{"args", QJsonArray{QJsonObject{{"name", "count"}, {"type", "int"}}}},
                                      {"plural", "count"},
                                      {"text", "{count, plural, one{1 item} other{{count} items}}"}}},
        });
    // Has to match the number of English messages above, so a message added there needs this
    // raised too.
    files["en"]["keyCount"] = 3;
    // The texts stand in the order save, saveFailed, itemCount, which the loop below reads by
    // index. German has no plural select for itemCount, and that is valid too.
    const QMap<QString, QStringList> texts{
        {"ar", {"حفظ", "فشل الحفظ: {error}", "{count, plural, one{عنصر واحد} other{{count} عناصر}}"}},
        {"de", {"Speichern", "Speichern fehlgeschlagen: {error}", "{count} Artikel"}},
        {"es",
         {"Guardar", "Error al guardar: {error}",
          "{count, plural, one{1 artículo} other{{count} artículos}}"}},
        {"fr",
         {"Enregistrer", "Échec : {error}", "{count, plural, one{{count} article} other{{count} articles}}"}},
        {"pt",
         {"Salvar", "Falha ao salvar: {error}", "{count, plural, one{{count} item} other{{count} itens}}"}},
    };
    for (auto it = texts.begin(); it != texts.end(); ++it)
        files[it.key()] = languageFile(it.key(), QJsonObject{{"save", it.value()[0]},
                                                             {"saveFailed", it.value()[1]},
                                                             {"itemCount", it.value()[2]}});
    return files;
}

using Files = QMap<QString, QJsonObject>;

// toObject() returns a copy, so the changed messages must be stored back or the edit is lost. An
// undefined value removes the key, which is how a case makes a message go missing.
void setMessage(Files& files, const QString& lang, const QString& key, const QJsonValue& value) {
    QJsonObject messages = files[lang]["messages"].toObject();
    if (value.isUndefined())
        messages.remove(key);
    else
        messages[key] = value;
    files[lang]["messages"] = messages;
}

// A case is a single change to the valid catalogue, so the error it expects can come from that
// change alone.
struct GeneratorCase {
    const char* name;
    std::function<void(Files&)> breakIt;
    const char* expectedError; // nullptr: the catalogue is valid
};

void PrintTo(const GeneratorCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueGenerator : public ::testing::TestWithParam<GeneratorCase> {};

// Python 3 must be on the PATH: its absence fails the case instead of skipping it.
TEST_P(CatalogueGenerator, AcceptsOnlyACompleteConsistentCatalogue) {
    const QString python = QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Files files = validCatalogue();
    // Comes before the files are written, so a language removed here gets no file at all.
    GetParam().breakIt(files);
    QDir(dir.path()).mkdir("catalogue");
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Declared inside the loop so that each file is closed, and its content flushed, before
        // the generator starts reading.
        QFile f(dir.filePath("catalogue/" + it.key() + ".json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(it.value()).toJson());
    }

    QProcess generator;
    generator.start(python, {kGenerator, dir.filePath("catalogue"), "--out", dir.filePath("out")});
    // Also false when the process could not be started, so the checks below see a finished run.
    ASSERT_TRUE(generator.waitForFinished(60000));
    const QString errors = QString::fromUtf8(generator.readAllStandardError());
    const bool generated = QFile::exists(dir.filePath("out/app_localizations.h")) &&
                           QFile::exists(dir.filePath("out/app_localizations_texts.cpp"));

    if (!GetParam().expectedError) {
        EXPECT_EQ(generator.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(generated);
        return;
    }
    // Python also exits with 1 on an uncaught exception, so the message checked next is what shows
    // that the fault was recognised.
    EXPECT_EQ(generator.exitCode(), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(GetParam().expectedError))) << errors.toStdString();
    EXPECT_FALSE(generated);
}

// The expected texts are fragments of the error output, mostly with file and key. A text of one
// space counts as empty, and a keyCount of 931 is reported against the 3 keys found.
const GeneratorCase kGeneratorCases[] = {
    {"valid", [](Files&) {}, nullptr},
    {"missing_language", [](Files& f) { f.remove("pt"); }, "pt.json: language file is missing"},
    {"changed_placeholder", [](Files& f) { setMessage(f, "de", "saveFailed", "Fehler: {err}"); },
     "de.json: saveFailed: unknown placeholder err"},
    {"dropped_placeholder", [](Files& f) { setMessage(f, "fr", "saveFailed", "Échec"); },
     "fr.json: saveFailed: placeholders {} differ from English {error}"},
    {"missing_key", [](Files& f) { setMessage(f, "es", "save", QJsonValue::Undefined); },
     "es.json: save: missing"},
    {"extra_key", [](Files& f) { setMessage(f, "ar", "cancel", "إلغاء"); }, "ar.json: cancel: no such key"},
    {"empty_text", [](Files& f) { setMessage(f, "pt", "save", " "); }, "pt.json: save: empty text"},
    {"wrong_key_count", [](Files& f) { f["en"]["keyCount"] = 931; },
     "en.json: holds 3 keys but 'keyCount' says 931"},
    {"unclosed_select",
     [](Files& f) { setMessage(f, "es", "itemCount", "{count, plural, one{1 artículo} other{{count}"); },
     "es.json: itemCount: unclosed"},
    {"unknown_plural_form",
     [](Files& f) { setMessage(f, "ar", "itemCount", "{count, plural, one{x} two{y} other{{count}}}"); },
     "only 'one' and 'other' exist"},
    {"wrong_locale", [](Files& f) { f["fr"]["locale"] = "pt"; }, "fr.json: 'locale' must be \"fr\""},
};
INSTANTIATE_TEST_SUITE_P(, CatalogueGenerator, ::testing::ValuesIn(kGeneratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
