#include "Export.Mutation.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "Qel.CSV.Writer.h"
#include "Qel.Logs.h"

namespace {

namespace ondemand = simdjson::ondemand;

// Encloses the values that would split their row when the merchant chose no quote character.
const QChar KGuardQuote = QLatin1Char('"');

// A string inside an array cell: still valid JSON (quote, backslash and control characters
// escaped), but letters beyond ASCII stay UTF-8, so that a spreadsheet shows "Café" where the
// program's JSON writer would give "Caf\u00e9". The parser has checked that the text is UTF-8.
void AppendCellJsonString(std::string &AOut, std::string_view AUtf8)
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

// A token's text without the white space the parser leaves behind it.
std::string_view TokenText(ondemand::value &AValue)
{
    std::string_view text = AValue.raw_json_token();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Numbers keep the store's text (19.90 stays 19.90); an integer is written as its value prints,
// which differs from its text for -0 alone.
std::string_view NumberText(ondemand::value &AValue)
{
    const std::string_view text = TokenText(AValue);
    return text == "-0" ? std::string_view("0") : text;
}

// Appends a value inside an array cell as compact JSON, item by item.
void AppendCellJson(std::string &AOut, ondemand::value AValue)
{
    switch (AValue.type().value()) {
    case ondemand::json_type::array: {
        AOut += '[';
        bool first = true;
        for (ondemand::value item : AValue.get_array()) {
            if (!first)
                AOut += ',';
            first = false;
            AppendCellJson(AOut, item);
        }
        AOut += ']';
        break;
    }
    case ondemand::json_type::object: {
        AOut += '{';
        bool first = true;
        for (auto field : AValue.get_object()) {
            if (!first)
                AOut += ',';
            first = false;
            AppendCellJsonString(AOut, field.unescaped_key());
            AOut += ':';
            AppendCellJson(AOut, field.value());
        }
        AOut += '}';
        break;
    }
    case ondemand::json_type::string: {
        // Without an escape the store's text is already what the cell holds.
        const std::string_view raw = TokenText(AValue);
        if (raw.find('\\') == std::string_view::npos)
            AOut += raw;
        else
            AppendCellJsonString(AOut, AValue.get_string());
        break;
    }
    case ondemand::json_type::number:
        AOut += NumberText(AValue);
        break;
    case ondemand::json_type::boolean:
    case ondemand::json_type::null:
        AOut += TokenText(AValue);
        break;
    }
}

// Appends a member's cell text; false for null and an empty array, which are empty fields.
bool AppendCell(std::string &AOut, ondemand::value AValue)
{
    switch (AValue.type().value()) {
    case ondemand::json_type::string:
        AOut += std::string_view(AValue.get_string());
        return true;
    case ondemand::json_type::null:
        return false;
    case ondemand::json_type::number:
        AOut += NumberText(AValue);
        return true;
    case ondemand::json_type::array: {
        const size_t start = AOut.size();
        AppendCellJson(AOut, AValue);
        if (AOut.size() - start > 2)
            return true;
        AOut.resize(start);
        return false;
    }
    default:
        AOut += TokenText(AValue);
        return true;
    }
}

// A member's name and value and whether a value is an object, for the checked line's document
// and for the line read as its members are asked for.
std::string_view KeyOf(const simdjson::dom::key_value_pair &AField)
{
    return AField.key;
}
simdjson::dom::element ValueOf(const simdjson::dom::key_value_pair &AField)
{
    return AField.value;
}
bool IsObject(simdjson::dom::element AValue)
{
    return AValue.is_object();
}
std::string_view KeyOf(simdjson::simdjson_result<ondemand::field> &AField)
{
    return AField.unescaped_key();
}
ondemand::value ValueOf(simdjson::simdjson_result<ondemand::field> &AField)
{
    return AField.value();
}
bool IsObject(ondemand::value &AValue)
{
    return AValue.type().value() == ondemand::json_type::object;
}

// Calls AMember(path, value) for each member of AObject that is no object, in order; an object
// is descended into, its members' paths its own path, a dot and their names ("seo.title").
template <class TObject, class TMember>
void ForEachMember(TObject AObject, std::string &APath, bool ATop, TMember &&AMember)
{
    for (auto field : AObject) {
        const size_t parent = APath.size();
        if (!ATop)
            APath += '.';
        APath += KeyOf(field);
        auto value = ValueOf(field);
        if (IsObject(value))
            ForEachMember(TObject(value.get_object()), APath, false, AMember);
        else
            AMember(std::string_view(APath), value);
        APath.resize(parent);
    }
}

// The columns in order of first appearance, found without regard to case.
class TColumns
{
public:
    int IndexOf(std::string_view APath)
    {
        // Most paths come again in the same spelling: found without folding.
        if (const auto seen = FSpellings.find(APath); seen != FSpellings.end())
            return seen->second;
        const std::string key = Folded(APath);
        auto it = FIndex.find(key);
        if (it == FIndex.end()) {
            FNames.emplace_back(APath);
            it = FIndex.emplace(key, int(FNames.size()) - 1).first;
        }
        FSpellings.emplace(std::string(APath), it->second);
        return it->second;
    }
    const std::vector<std::string> &Names() const { return FNames; }

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view AText) const
        {
            return std::hash<std::string_view>()(AText);
        }
    };

    static std::string Folded(std::string_view APath)
    {
        std::string folded(APath);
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

    std::vector<std::string> FNames;
    std::unordered_map<std::string, int> FIndex;                             // by the folded path
    std::unordered_map<std::string, int, THash, std::equal_to<>> FSpellings; // every spelling met
};

// A line's columns in the order of its members. Lines of one kind name the same paths in the
// same order, so the paths met after each other form a tree whose branches are the kinds of
// line: followed from a line's start, it finds most columns by comparing one or two paths,
// where a map would hash each one.
class TColumnWalk
{
public:
    explicit TColumnWalk(TColumns &AColumns) : FColumns(AColumns) {}

    void StartLine() { FAt = 0; }
    int Next(std::string_view APath)
    {
        if (FAt < 0)
            return FColumns.IndexOf(APath);
        for (const TStep &step : FSteps[size_t(FAt)]) {
            if (step.Path == APath) {
                FAt = step.To;
                return step.Column;
            }
        }
        const int column = FColumns.IndexOf(APath);
        // A file whose lines all differ would grow the tree without end: beyond its bound the
        // rest of the line is looked up in the map.
        if (FSteps.size() >= KMaxPlaces) {
            FAt = -1;
            return column;
        }
        const int to = int(FSteps.size());
        FSteps[size_t(FAt)].push_back(TStep{std::string(APath), column, to});
        FSteps.emplace_back();
        FAt = to;
        return column;
    }

private:
    struct TStep
    {
        std::string Path;
        int Column = 0;
        int To = 0; // the place the next member starts from
    };
    static constexpr size_t KMaxPlaces = 4096;

    TColumns &FColumns;
    std::vector<std::vector<TStep>> FSteps = std::vector<std::vector<TStep>>(1); // by place
    int FAt = 0;                                                                 // -1 off the tree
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
    // The bytes of the file after ALine, which the parser may read as its padding.
    size_t BytesAfter(std::string_view ALine) const
    {
        return size_t(FText.data() + FText.size() - (ALine.data() + ALine.size()));
    }

private:
    QFile FFile;
    std::string_view FText;
    size_t FPos = 0;
    int FLine = 0;
};

// Reads the lines of the file with simdjson, which needs readable bytes after its input: the
// rest of the file, or for the last lines a padded copy.
class TLineParser
{
public:
    explicit TLineParser(TLineReader &AReader) : FReader(AReader) {}

    // Checks the whole next line, as a JSON object, before anything of it is used, and calls
    // AMember(path) for each of its members as ForEachMember does; false at the end. Raises
    // qel::EExportError for a line that is no JSON object.
    template <class TMember> bool NextChecked(std::string &APath, TMember &&AMember)
    {
        if (!Next())
            return false;
        auto member = [&AMember](std::string_view AName, auto &&) { AMember(AName); };
        simdjson::dom::element root;
        const simdjson::error_code error = FDom.parse(FLine.data(), FLine.size(), false).get(root);
        if (!error && root.is_object()) {
            ForEachMember(simdjson::dom::object(root), APath, true, member);
            return true;
        }
        // An integer beyond 64 bits is valid JSON that simdjson's checks refuse; read as the
        // members are asked for, its text is all that is used of it.
        if (error == simdjson::NUMBER_ERROR &&
            FLine.substr(FLine.find_first_not_of(" \t\r")).front() == '{' &&
            nlohmann::json::accept(FLine.begin(), FLine.end())) {
            ForEachMember(Object(), APath, true, member);
            return true;
        }
        throw qel::EExportError(
            QStringLiteral("Line %1 of the export result is not a JSON object. %2")
                .arg(FReader.LineNumber())
                .arg(QString::fromUtf8(error ? simdjson::error_message(error) : "")));
    }
    // The next line, checked before by NextChecked; false at the end.
    bool Next()
    {
        std::string_view line;
        if (!FReader.Next(line))
            return false;
        // A mark before a line is read over, as at the start of the file.
        if (line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        if (FReader.BytesAfter(line) >= simdjson::SIMDJSON_PADDING) {
            FLine = simdjson::padded_string_view(line.data(), line.size(),
                                                 line.size() + FReader.BytesAfter(line));
        } else {
            FCopy = simdjson::padded_string(line);
            FLine = FCopy;
        }
        return true;
    }
    // The line's object, read as the members are asked for.
    ondemand::object Object()
    {
        FDocument = FOnDemand.iterate(FLine);
        return FDocument.get_object();
    }

private:
    TLineReader &FReader;
    simdjson::dom::parser FDom;
    ondemand::parser FOnDemand;
    ondemand::document FDocument;
    simdjson::padded_string FCopy;
    simdjson::padded_string_view FLine;
};

// A line's value of one column: bytes of the line's text buffer; Set false for an empty field.
struct TCell
{
    size_t Offset = 0;
    size_t Size = 0;
    bool Set = false;
};

void Convert(TLineReader &AReader, const QString &ATarget, QChar AQuote, QChar ADelimiter)
{
    TLineParser lines(AReader);
    TColumns columns;
    TColumnWalk walk(columns);
    std::string path;
    // The header needs every line's columns, and a bad line must fail before the target is
    // made: a first pass checks the lines and collects their columns only.
    walk.StartLine();
    while (lines.NextChecked(path, [&walk](std::string_view APath) { walk.Next(APath); }))
        walk.StartLine();

    TCSVWriter writer(ATarget, QStringConverter::Utf8, ADelimiter, AQuote);
    // Unquoted values that hold the delimiter or a line break would move the rest of their
    // row into other columns: those few are quoted all the same.
    writer.SetGuardQuoteChar(KGuardQuote);
    for (const std::string &name : columns.Names())
        writer.WriteUtf8Value(name);
    writer.NewRow();

    AReader.Rewind();
    std::string text;
    std::vector<TCell> row;
    while (lines.Next()) {
        text.clear();
        row.assign(columns.Names().size(), TCell());
        walk.StartLine();
        ForEachMember(lines.Object(), path, true,
                      [&](std::string_view APath, ondemand::value &AValue) {
                          const size_t index = size_t(walk.Next(APath));
                          if (index >= row.size())
                              row.resize(index + 1);
                          TCell &cell = row[index]; // a repeated member: the last one counts
                          cell.Offset = text.size();
                          cell.Set = AppendCell(text, AValue);
                          cell.Size = text.size() - cell.Offset;
                      });
        for (const TCell &cell : row) {
            if (cell.Set)
                writer.WriteUtf8Value(std::string_view(text).substr(cell.Offset, cell.Size));
            else
                writer.WriteValueNull();
        }
        writer.NewRow();
    }
    writer.Close();
}

} // namespace

void ConvertJSONLToCSV(const QString &ASource, const QString &ATarget, QChar AQuote,
                       QChar ADelimiter)
{
    if (ADelimiter == (AQuote.isNull() ? KGuardQuote : AQuote))
        throw qel::EExportError(
            QStringLiteral("The CSV delimiter \"%1\" cannot also be the quote character")
                .arg(ADelimiter));
    TLineReader reader(ASource);
    try {
        Convert(reader, ATarget, AQuote, ADelimiter);
    } catch (const simdjson::simdjson_error &E) {
        // The lines were checked in the first pass: only a parser that runs out of memory
        // ends here.
        throw qel::EExportError(QStringLiteral("The export result cannot be read. %1")
                                    .arg(QString::fromUtf8(E.what())));
    }
}

// ---- TMutationExport -------------------------------------------------------------------------

void TMutationExport::FetchResult(const QString &AFileName)
{
    const TShopifyBulkOperation *operation = ResultOperation();
    if (!operation)
        throw qel::EExportError(QStringLiteral("The export's bulk operation could not be read"));
    if (operation->Url().isEmpty()) {
        // No result lines: an empty source.
        QFile file(AFileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw qel::EExportError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
        return;
    }
    // The process-wide shut-down stops this transfer; a 2xx reply alone replaces the file.
    qel::HttpRequest request;
    request.Url = operation->Url();
    request.OutputFile = AFileName;
    const qel::HttpResponse response = qel::HttpClient::Execute(request);
    if (!response.IsSuccess())
        throw qel::EExportError(QStringLiteral("Download of %1 failed: HTTP %2 %3")
                                    .arg(qel::HttpSafeUrl(operation->Url()))
                                    .arg(response.StatusCode)
                                    .arg(response.StatusText));
}

void TMutationExport::SaveResult()
{
    if (!FIsCSV) {
        FetchResult(FTargetFileName);
        return;
    }
    QTemporaryFile source(QDir::temp().filePath(QStringLiteral("tillora_export_XXXXXX.jsonl")));
    if (!source.open())
        throw qel::EExportError(
            QStringLiteral("Cannot create a temporary file. %1").arg(source.errorString()));
    source.close();
    FetchResult(source.fileName());

    // Written beside the target and moved over it at the end, so a failure leaves no
    // half-written file under the merchant's name.
    const QFileInfo target(FTargetFileName);
    QTemporaryFile converted(
        target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!converted.open())
        throw qel::EExportError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(FTargetFileName, converted.errorString()));
    converted.close();
    // The writer makes the file anew, with the merchant's usual permissions; the temporary
    // object still removes whatever a failure leaves under its name.
    QFile::remove(converted.fileName());
    ConvertJSONLToCSV(source.fileName(), converted.fileName(), FCSVQuote, FCSVDelimiter);
    if (QFile::exists(FTargetFileName) && !QFile::remove(FTargetFileName))
        throw qel::EExportError(QStringLiteral("Cannot replace file \"%1\"").arg(FTargetFileName));
    if (!QFile::rename(converted.fileName(), FTargetFileName))
        throw qel::EExportError(QStringLiteral("Cannot write file \"%1\"").arg(FTargetFileName));
}
