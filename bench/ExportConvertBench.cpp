// JSON lines to CSV: a bulk result of about 100 MB, products with their image and variant
// lines, converted as the export does it; beside it, in the same run, the converter as it was
// before simdjson (two nlohmann passes, a QString per cell) and a plain loop that parses each
// line with nlohmann and writes its members' JSON text. Each prints its input MB a second; the
// converter's run prints both ratios.
#include <chrono>
#include <fstream>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Export.Mutation.h"
#include "ExportConvertBaseline.h"

namespace {

constexpr qint64 KSourceBytes = 100ll * 1000 * 1000;

QByteArray ProductLines(int AProduct)
{
    const QByteArray id = "gid://shopify/Product/" + QByteArray::number(7100000000000ll + AProduct);
    QByteArray lines;
    lines += "{\"id\":\"" + id + "\",\"title\":\"Linen shirt " + QByteArray::number(AProduct) +
             "\",\"status\":\"ACTIVE\",\"productType\":\"Shirts\",\"vendor\":\"Orbisk Wear\","
             "\"description\":\"A light shirt of washed linen, cut loose, with a \\\"camp\\\" "
             "collar.\",\"descriptionHtml\":\"<p>A light shirt of washed linen.</p>\",\"tags\":"
             "[\"linen\",\"summer\",\"shirts\"],\"handle\":\"linen-shirt-" +
             QByteArray::number(AProduct) +
             "\",\"tracksInventory\":true,\"createdAt\":\"2023-03-01T10:00:00Z\",\"updatedAt\":"
             "\"2023-04-02T11:30:00Z\",\"publishedAt\":null,\"seo\":{\"title\":\"Linen shirt\","
             "\"description\":null},\"options\":[{\"id\":\"gid://shopify/ProductOption/1\","
             "\"name\":\"Size\",\"values\":[\"S\",\"M\",\"L\"],\"position\":1}]}\n";
    lines += "{\"id\":\"gid://shopify/ProductImage/" + QByteArray::number(AProduct) +
             "\",\"url\":\"https://cdn.example/shop/files/shirt.png?v=1\",\"altText\":\"Shirt\","
             "\"width\":1024,\"height\":1024,\"__parentId\":\"" +
             id + "\"}\n";
    for (int v = 0; v < 3; ++v)
        lines += "{\"id\":\"gid://shopify/ProductVariant/" + QByteArray::number(AProduct * 3 + v) +
                 "\",\"title\":\"" + QByteArray("SML").mid(v, 1) + "\",\"barcode\":\"400123456789" +
                 QByteArray::number(v) +
                 "\",\"price\":\"49.90\",\"compareAtPrice\":null,\"weight\":0.35,\"weightUnit\":"
                 "\"KILOGRAMS\",\"taxable\":true,\"taxCode\":\"\",\"__parentId\":\"" +
                 id + "\"}\n";
    return lines;
}

struct TSource
{
    QTemporaryDir Dir;
    QString FileName;
    qint64 Size = 0;

    TSource()
    {
        FileName = Dir.filePath(QStringLiteral("result.jsonl"));
        QFile file(FileName);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (int product = 0; file.size() < KSourceBytes; ++product)
            file.write(ProductLines(product));
        file.close();
        Size = QFileInfo(FileName).size();
    }
};

TSource &Source()
{
    static TSource source;
    return source;
}

// The plain loop: each line parsed into a document, each member written as its JSON text.
void PlainNlohmannLoop(const QString &ASource, const QString &ATarget)
{
    QFile in(ASource);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = in.readAll();
    std::ofstream out(ATarget.toStdString(), std::ios::binary);
    std::string row;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        const auto line =
            nlohmann::ordered_json::parse(text.constData() + pos, text.constData() + end);
        row.clear();
        for (const auto &member : line.items()) {
            row += member.value().dump();
            row += ',';
        }
        row += "\r\n";
        out << row;
        pos = end + 1;
    }
}

using TConverter = void (*)(const QString &, const QString &);

void Converter(const QString &ASource, const QString &ATarget)
{
    ConvertJSONLToCSV(ASource, ATarget, QLatin1Char('"'), QLatin1Char(','));
}
void Baseline(const QString &ASource, const QString &ATarget)
{
    baseline::ConvertJSONLToCSV(ASource, ATarget, QLatin1Char('"'), QLatin1Char(','));
}

// Input MB a second of one run of AConvert.
double MBPerSecond(TConverter AConvert)
{
    TSource &source = Source();
    const QString target = source.Dir.filePath(QStringLiteral("yardstick.csv"));
    const auto start = std::chrono::steady_clock::now();
    AConvert(source.FileName, target);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(source.Size) / 1e6 / seconds;
}

void Run(benchmark::State &AState, TConverter AConvert)
{
    TSource &source = Source();
    if (source.Size == 0) {
        AState.SkipWithError("cannot write the source file");
        return;
    }
    const QString target = source.Dir.filePath(QStringLiteral("result.csv"));
    for (auto _ : AState)
        AConvert(source.FileName, target);
    AState.SetBytesProcessed(AState.iterations() * source.Size);
    AState.counters["MB/s"] = benchmark::Counter(double(source.Size) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// The converter; its yardsticks run once each in the same run, between its iterations' timing
// and the ratios ("x_before": speed over the converter before simdjson, "x_nlohmann": over
// the plain loop).
void BM_ConvertJSONLToCSV(benchmark::State &AState)
{
    Run(AState, Converter);
    if (Source().Size == 0)
        return;
    const double converter = MBPerSecond(Converter);
    const double before = MBPerSecond(Baseline);
    const double plain = MBPerSecond(PlainNlohmannLoop);
    AState.counters["once_MB/s"] = converter;
    AState.counters["before_MB/s"] = before;
    AState.counters["nlohmann_MB/s"] = plain;
    AState.counters["x_before"] = converter / before;
    AState.counters["x_nlohmann"] = converter / plain;
}
BENCHMARK(BM_ConvertJSONLToCSV)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardsticks alone.
void BM_ConvertBeforeSimdjson(benchmark::State &AState)
{
    Run(AState, Baseline);
}
BENCHMARK(BM_ConvertBeforeSimdjson)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainNlohmannLoop(benchmark::State &AState)
{
    Run(AState, PlainNlohmannLoop);
}
BENCHMARK(BM_PlainNlohmannLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
