#pragma once

#include <QChar>
#include <QString>

#include "Qel.Exceptions.h"
#include "Shopify.MutationController.h"

namespace qel {
// A result that cannot be fetched, read or written.
QEL_DECLARE_EXCEPTION(EExportError, EQelException);
} // namespace qel

// What the program does with the file once an export has finished.
enum class TAfterDo
{
    Nothing,
    OpenDir,
    OpenFile
};

// The products export: a bulk query whose result is saved to a file, as it comes or as CSV.
class TMutationExport : public TMutationBulkOperationRunQuery
{
public:
    TMutationExport() = default;

    const QString &TargetFileName() const { return FTargetFileName; }
    void SetTargetFileName(const QString &AValue) { FTargetFileName = AValue; }
    bool IsCSV() const { return FIsCSV; }
    void SetIsCSV(bool AValue) { FIsCSV = AValue; }
    QChar CSVDelimiter() const { return FCSVDelimiter; }
    void SetCSVDelimiter(QChar AValue) { FCSVDelimiter = AValue; }
    // 0: values are written without quotes.
    QChar CSVQuote() const { return FCSVQuote; }
    void SetCSVQuote(QChar AValue) { FCSVQuote = AValue; }
    TAfterDo AfterDo() const { return FAfterDo; }
    void SetAfterDo(TAfterDo AValue) { FAfterDo = AValue; }

    // Writes the completed operation's result to the target, converted when it is a CSV file.
    // The target is replaced only when everything succeeded, and no temporary file stays
    // behind. Raises qel::EExportError (or the transfer's qel::EHttpError) otherwise. Pool
    // thread.
    void SaveResult();

private:
    // The result file into AFileName; an empty file when the store returned no address.
    void FetchResult(const QString &AFileName);

    QString FTargetFileName;
    bool FIsCSV = true;
    QChar FCSVDelimiter = QLatin1Char(',');
    QChar FCSVQuote = QLatin1Char('"');
    TAfterDo FAfterDo = TAfterDo::OpenDir;
};

// Converts a JSON-lines file into a UTF-8 CSV file: one column per member path ("seo.title"),
// in order of first appearance over the whole file, names compared without regard to case;
// one row per line. Arrays are written as their JSON text (letters beyond ASCII as UTF-8), an
// empty one and null as an empty field. With AQuote 0 values are written raw, but for those
// that would split their row, which are quoted with '"'. Raises qel::EExportError for a line
// that is not a JSON object or a delimiter that is also the quote (before the target is
// written), qel::ECSVWriterError when the target cannot be written.
void ConvertJSONLToCSV(const QString &ASource, const QString &ATarget, QChar AQuote,
                       QChar ADelimiter);
