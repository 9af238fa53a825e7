#pragma once

// The JSON lines to CSV converter as it was before it read the lines with simdjson and wrote the
// cells as bytes: two nlohmann SAX passes with a QString per cell. The export benchmark runs it
// beside today's converter as its yardstick.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QFile>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "Export.Mutation.h"
#include "Qel.CSV.Writer.h"

namespace baseline {

// Encloses the values that would split their row when the merchant chose no quote character.
inline const QChar KGuardQuote = QLatin1Char('"');

// One member of a line: its column path and its text; no text for null and an empty array.
struct TLineValue
{
    std::string Path;
    std::string Text;
    bool IsNull = false;
};

// The parser hands a number's text over with the C locale's decimal point in place of '.';
// the file's own text has '.' whatever the locale.
inline std::string JsonNumberText(const std::string &AText)
{
    std::string text = AText;
    for (char &c : text)
        if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != 'e' && c != 'E')
            c = '.';
    return text;
}

// A string inside an array cell: still valid JSON (quote, backslash and control characters
// escaped), but letters beyond ASCII stay UTF-8, so that a spreadsheet shows "Café" where the
// program's JSON writer would give "Caf\u00e9". The parser has checked that the text is UTF-8.
inline void AppendCellJsonString(std::string &AOut, std::string_view AUtf8)
{
    static const char digits[] = "0123456789abcdef";
    AOut += '"';
    for (const char c : AUtf8) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            AOut += '\\';
            AOut += c;
        } else if (code < 0x20) {
            AOut += "\\u00";
            AOut += digits[code >> 4];
            AOut += digits[code & 0xF];
        } else {
            AOut += c;
        }
    }
    AOut += '"';
}

// Flattens one JSON line into its member values, reading it as a stream of parse events so
// that numbers keep the text the store wrote.
class TLineFlattener
{
public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    explicit TLineFlattener(std::vector<TLineValue> &AValues) : FValues(AValues) {}

    bool IsObject() const { return FIsObject; }
    const std::string &Error() const { return FError; }

    bool null() { return Scalar("null", true); }
    bool boolean(bool AValue) { return Scalar(AValue ? "true" : "false", false); }
    bool number_integer(number_integer_t AValue) { return Scalar(std::to_string(AValue), false); }
    bool number_unsigned(number_unsigned_t AValue) { return Scalar(std::to_string(AValue), false); }
    bool number_float(number_float_t, const string_t &AText)
    {
        return Scalar(JsonNumberText(AText), false);
    }
    bool binary(binary_t &) { return false; }
    bool string(string_t &AValue)
    {
        if (!Capturing())
            return Emit(AValue, false);
        BeforeItem();
        AppendCellJsonString(FCapture, AValue);
        return true;
    }
    bool start_object(std::size_t)
    {
        if (Capturing()) {
            BeforeItem();
            FCapture += '{';
            FOpen.push_back(true);
            return true;
        }
        if (!FStarted) {
            FStarted = true;
            FIsObject = true;
            return true;
        }
        FPrefixes.push_back(CurrentPath());
        return true;
    }
    bool key(string_t &AKey)
    {
        if (Capturing()) {
            BeforeItem();
            AppendCellJsonString(FCapture, AKey);
            FCapture += ':';
            FAfterKey = true;
            return true;
        }
        FKey = AKey;
        return true;
    }
    bool end_object()
    {
        if (Capturing()) {
            FCapture += '}';
            FOpen.pop_back();
        } else if (!FPrefixes.empty()) {
            FPrefixes.pop_back();
        }
        return true;
    }
    bool start_array(std::size_t)
    {
        if (!FStarted) {
            FStarted = true;
            return false; // a line must be an object
        }
        if (!Capturing())
            FCapture.clear();
        else
            BeforeItem();
        FCapture += '[';
        FOpen.push_back(true);
        return true;
    }
    bool end_array()
    {
        FCapture += ']';
        FOpen.pop_back();
        if (!Capturing())
            return Emit(FCapture, FCapture == "[]");
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &AError)
    {
        FError = AError.what();
        return false;
    }

private:
    bool Capturing() const { return !FOpen.empty(); }
    std::string CurrentPath() const
    {
        return FPrefixes.empty() ? FKey : FPrefixes.back() + '.' + FKey;
    }
    // The separator before an item inside a captured array.
    void BeforeItem()
    {
        if (FAfterKey) {
            FAfterKey = false;
            return;
        }
        if (!FOpen.back())
            FCapture += ',';
        FOpen.back() = false;
    }
    bool Scalar(const std::string &AText, bool AIsNull)
    {
        if (!FStarted) {
            FStarted = true;
            return false; // a line must be an object
        }
        if (!Capturing())
            return Emit(AText, AIsNull);
        BeforeItem();
        FCapture += AText;
        return true;
    }
    bool Emit(const std::string &AText, bool AIsNull)
    {
        FValues.push_back({CurrentPath(), AIsNull ? std::string() : AText, AIsNull});
        return true;
    }

    std::vector<TLineValue> &FValues;
    std::vector<std::string> FPrefixes; // full paths of the objects entered
    std::string FKey;
    std::string FCapture;    // JSON text of the array being read
    std::vector<bool> FOpen; // per container inside it: no item yet
    bool FAfterKey = false;
    bool FStarted = false;
    bool FIsObject = false;
    std::string FError;
};

// The columns in order of first appearance, found without regard to case.
class TColumns
{
public:
    int IndexOf(const std::string &APath)
    {
        // Most paths come again in the same spelling: found without folding.
        if (const auto seen = FSpellings.find(APath); seen != FSpellings.end())
            return seen->second;
        const std::string key = Folded(APath);
        auto it = FIndex.find(key);
        if (it == FIndex.end()) {
            FNames << QString::fromUtf8(APath.data(), qsizetype(APath.size()));
            it = FIndex.emplace(key, int(FNames.size()) - 1).first;
        }
        FSpellings.emplace(APath, it->second);
        return it->second;
    }
    const QStringList &Names() const { return FNames; }

private:
    static std::string Folded(const std::string &APath)
    {
        std::string folded = APath;
        for (char &c : folded) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return QString::fromUtf8(APath.data(), qsizetype(APath.size()))
                    .toLower()
                    .toStdString();
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return folded;
    }

    QStringList FNames;
    std::unordered_map<std::string, int> FIndex;     // by the folded path
    std::unordered_map<std::string, int> FSpellings; // by every spelling met
};

// The lines of a mapped JSON-lines file, without a leading byte-order mark, blank lines left out.
class TLineReader
{
public:
    explicit TLineReader(const QString &AFileName) : FFile(AFileName)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw qel::EExportError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, FFile.errorString()));
        if (FFile.size() > 0) {
            const uchar *data = FFile.map(0, FFile.size());
            if (!data)
                throw qel::EExportError(QStringLiteral("Cannot read file \"%1\". %2")
                                            .arg(AFileName, FFile.errorString()));
            FText = std::string_view(reinterpret_cast<const char *>(data), size_t(FFile.size()));
        }
        if (FText.substr(0, 3) == "\xEF\xBB\xBF")
            FText.remove_prefix(3);
    }

    void Rewind()
    {
        FPos = 0;
        FLine = 0;
    }
    int LineNumber() const { return FLine; }
    // The next non-blank line; false at the end.
    bool Next(std::string_view &ALine)
    {
        while (FPos < FText.size()) {
            size_t end = FText.find('\n', FPos);
            if (end == std::string_view::npos)
                end = FText.size();
            std::string_view line = FText.substr(FPos, end - FPos);
            FPos = end + 1;
            ++FLine;
            if (line.find_first_not_of(" \t\r") == std::string_view::npos)
                continue;
            ALine = line;
            return true;
        }
        return false;
    }

private:
    QFile FFile;
    std::string_view FText;
    size_t FPos = 0;
    int FLine = 0;
};

inline void ReadLine(std::string_view ALine, int ALineNumber, std::vector<TLineValue> &AValues)
{
    AValues.clear();
    TLineFlattener flattener(AValues);
    const bool ok = nlohmann::json::sax_parse(ALine.begin(), ALine.end(), &flattener);
    if (!ok || !flattener.IsObject())
        throw qel::EExportError(
            QStringLiteral("Line %1 of the export result is not a JSON object. %2")
                .arg(ALineNumber)
                .arg(QString::fromStdString(flattener.Error())));
}

inline QString FromUtf8(const std::string &AText)
{
    return QString::fromUtf8(AText.data(), qsizetype(AText.size()));
}

inline void ConvertJSONLToCSV(const QString &ASource, const QString &ATarget, QChar AQuote,
                              QChar ADelimiter)
{
    if (ADelimiter == (AQuote.isNull() ? KGuardQuote : AQuote))
        throw qel::EExportError(
            QStringLiteral("The CSV delimiter \"%1\" cannot also be the quote character")
                .arg(ADelimiter));
    TLineReader reader(ASource);
    TColumns columns;
    std::vector<TLineValue> values;
    std::string_view line;
    while (reader.Next(line)) {
        ReadLine(line, reader.LineNumber(), values);
        for (const TLineValue &value : values)
            columns.IndexOf(value.Path);
    }

    TCSVWriter writer(ATarget, QStringConverter::Utf8, ADelimiter, AQuote);
    // Unquoted values that hold the delimiter or a line break would move the rest of their
    // row into other columns: those few are quoted all the same.
    writer.SetGuardQuoteChar(KGuardQuote);
    for (const QString &name : columns.Names())
        writer.WriteValue(name);
    writer.NewRow();

    reader.Rewind();
    std::vector<const TLineValue *> row;
    while (reader.Next(line)) {
        ReadLine(line, reader.LineNumber(), values);
        row.assign(size_t(columns.Names().size()), nullptr);
        for (const TLineValue &value : values) {
            const int index = columns.IndexOf(value.Path);
            if (size_t(index) >= row.size())
                row.resize(size_t(index) + 1, nullptr);
            row[size_t(index)] = &value;
        }
        for (const TLineValue *value : row) {
            if (!value || value->IsNull)
                writer.WriteValueNull();
            else
                writer.WriteValue(FromUtf8(value->Text));
        }
        writer.NewRow();
    }
    writer.Close();
}
} // namespace baseline
