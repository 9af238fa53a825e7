// JSON lines to CSV: a bulk result of about 100 MB, products with their image and variant
// lines, converted as the export does it.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Export.Mutation.h"

namespace {

constexpr qint64 cSourceBytes = 100ll * 1000 * 1000;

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
        for (int product = 0; file.size() < cSourceBytes; ++product)
            file.write(ProductLines(product));
        file.close();
        Size = QFileInfo(FileName).size();
    }
};

void BM_ConvertJSONLToCSV(benchmark::State &AState)
{
    static TSource source;
    if (source.Size == 0) {
        AState.SkipWithError("cannot write the source file");
        return;
    }
    const QString target = source.Dir.filePath(QStringLiteral("result.csv"));
    for (auto _ : AState)
        ConvertJSONLToCSV(source.FileName, target, QLatin1Char('"'), QLatin1Char(','));
    AState.SetBytesProcessed(AState.iterations() * source.Size);
    AState.counters["MB/s"] = benchmark::Counter(double(source.Size) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertJSONLToCSV)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
