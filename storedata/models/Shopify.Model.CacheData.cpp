/*
 * Runs a cache query over one store table, copies its rows into a view's table and writes modified
 * entity fields back as one UPDATE. Derived kinds supply the SELECT through GetSQLText and may
 * replace the refresh, the row copy and the update. The refreshes here catch standard exceptions,
 * log them and close the query, so a failure shows as a query without data and not as a throw.
 * Writing gets its connection from DataConnection for each statement and does not touch the open
 * query.
 */
#include "Shopify.Model.CacheData.h"

#include <QDateTime>

#include "Qel.SQL.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Services.h"

namespace {
// Re-enables controls and returns to the remembered row however the copy ends.
class TCopyGuard final
{
public:
    // The row number is taken before the copy loop moves the source's cursor. Both datasets must
    // outlive the guard.
    TCopyGuard(TQelDataSet *ATarget, TQelDataSet *ASource)
        : FTarget(ATarget), FSource(ASource), FRecNo(ASource->RecNo())
    {
        FTarget->DisableControls();
        FSource->DisableControls();
    }
    ~TCopyGuard()
    {
        // A destructor must not throw, least of all while a failed copy unwinds, so a failed
        // return to the row is logged and the controls are still enabled.
        try {
            if (FSource->Active() && FRecNo > 0)
                FSource->SetRecNo(FRecNo);
        } catch (const std::exception &E) {
            Log::Exception(E, QStringLiteral("TModelCacheData.CopyDataSetTo"));
        }
        FSource->EnableControls();
        FTarget->EnableControls();
    }

private:
    TQelDataSet *FTarget;
    TQelDataSet *FSource;
    int FRecNo;
};
} // namespace

TModelCacheData::TModelCacheData() : FCachedData(std::make_unique<TQelCacheQuery>())
{
    if (auto connection = GetDataConnection())
        connection->SetConnection(FCachedData.get());
}

TModelCacheData::~TModelCacheData() = default;

// Either the core or its connection may be missing, and the registered service too, so callers
// check the result for null.
std::shared_ptr<IDataConnection> TModelCacheData::DataConnection()
{
    if (auto core = AppCore())
        if (auto connection = core->DataConnection())
            return connection;
    return GetDataConnection();
}

void TModelCacheData::DoClear()
{
    FCachedData->Close();
    FCachedData->Unprepare();
}

void TModelCacheData::RefreshFailed(const std::exception &E)
{
    Log::Exception(E, ClassName() + QStringLiteral(".DoRefresh"));
    // Closing can fail as well; catching that here keeps the refresh that called this from
    // throwing.
    try {
        FCachedData->Close();
    } catch (const std::exception &C) {
        Log::Exception(C, ClassName() + QStringLiteral(".DoRefresh"));
    }
}

void TModelCacheData::DoRefresh(const TModelArgs &Args)
{
    try {
        // A new SQL text closes the query even when the text is the same, so the new paging
        // and parameters take effect.
        FCachedData->Close();
        FCachedData->SetSQL(GetSQLText());
        for (const auto &[key, value] : Args)
            if (key == QLatin1String("Params")) {
                const QVariantMap params = value.toMap();
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    FCachedData->SetParam(it.key(), it.value());
            }
        // Paging needs both values. The page index counts from 0: PageIndex 2 with RecCount 50
        // skips 100 rows and reads at most 50.
        int pageIndex = 0;
        int recCount = 0;
        if (TModelParams::ParseArgsValue(Args, QStringLiteral("PageIndex"), pageIndex) &&
            TModelParams::ParseArgsValue(Args, QStringLiteral("RecCount"), recCount)) {
            FCachedData->SetRecsSkip(pageIndex * recCount);
            FCachedData->SetRecsMax(recCount);
        }
        FCachedData->Open();
    } catch (const std::exception &E) {
        RefreshFailed(E);
    }
}

void TModelCacheData::RefreshByKey(const TModelArgs &Args, const QString &AKey,
                                   const QString &AParam)
{
    try {
        FCachedData->Close();
        FCachedData->Unprepare();
        FCachedData->SetSQL(GetSQLText());
        const QString value = TModelParams::ParseArgsValue(Args, AKey);
        // A blank key leaves the query closed with its new text set, so the rows of the previous
        // key do not stay on show.
        if (value.trimmed().isEmpty())
            return;
        FCachedData->SetParam(AParam, value);
        FCachedData->Open();
    } catch (const std::exception &E) {
        RefreshFailed(E);
    }
}

// A kind that does not override this refuses every Update.
bool TModelCacheData::DoUpdate(TEntityBase *)
{
    return false;
}

void TModelCacheData::DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource)
{
    // The target's fields drive the copy, so source columns the view's table lacks are dropped.
    for (int i = 0; i < ATarget->FieldCount(); ++i) {
        TQelField *target = ATarget->Field(i);
        if (const TQelField *source = ASource->FindField(target->FieldName()))
            target->SetValue(source->Value());
    }
}

void TModelCacheData::CopyIdToImage(TQelDataSet *ATarget, TQelDataSet *ASource)
{
    TQelField *image = ATarget->FindField(QStringLiteral("image"));
    const TQelField *id = ASource->FindField(QStringLiteral("id"));
    if (image && id)
        image->SetAsString(id->AsString());
}

void TModelCacheData::CopyDataSetTo(TQelDataSet *ADataSet)
{
    if (!ADataSet || !HasData())
        return;
    TCopyGuard guard(ADataSet, FCachedData.get());
    FCachedData->First();
    while (!FCachedData->Eof()) {
        ADataSet->Append();
        DoCopyRecord(ADataSet, FCachedData.get());
        ADataSet->Post();
        FCachedData->Next();
    }
}

bool TModelCacheData::UpdateCache(const TEntityBase &AEntity, const QString &ATable,
                                  const QStringList &AColumns, const QStringList &AIDs)
{
    // The placeholders are positional, so params must follow the order of the question marks:
    // first the column values, then the IDs. With title and price modified for two rows there are
    // four: title, price, first ID, second ID. Table and column names go into the text unbound and
    // must therefore come from the code, not from user input.
    QString set;
    QVariantList params;
    for (const QString &column : AColumns) {
        if (column == QLatin1String("id"))
            continue;
        TEntityField *field = nullptr;
        if (!AEntity.FindModifiedField(column, field))
            continue;
        if (!set.isEmpty())
            set += QStringLiteral(", \r\n");
        set += column + QStringLiteral(" = ?");
        params << qel::EntityFieldParam(*field);
    }
    // An UPDATE without assignments is not valid SQL. The caller gets the same false as for a
    // failed statement, so an unmodified entity does not count as written.
    if (set.isEmpty())
        return false;

    TSQLBuilder where = TSQLBuilder::New();
    where.Where().Field(QStringLiteral("id"));
    if (AIDs.isEmpty()) {
        where.Equal().Append(QStringLiteral("?"));
        params << AEntity.GetValueAsString(QStringLiteral("id"));
    } else {
        QStringList marks;
        for (const QString &id : AIDs) {
            marks << QStringLiteral("?");
            params << id;
        }
        where.In(marks);
    }
    auto connection = DataConnection();
    if (!connection)
        return false;
    return connection->ExecSQL(QStringLiteral("UPDATE ") + ATable + QStringLiteral(" SET\r\n") +
                                   set + QStringLiteral("\r\n") + where.ToSQL(),
                               params);
}

namespace qel {
QVariant EntityFieldParam(const TEntityField &AField)
{
    const QVariant &value = AField.Value();
    if (!value.isValid() || value.isNull())
        return QString(QLatin1String("")); // the literal of a Null is ''
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QDateTime: {
        QString text = AField.AsSQLString();
        // AsSQLString gives a literal in quotes, but a bound value needs none: a text of 21
        // characters with both quotes keeps the 19 between them. The size test stops a lone quote
        // from counting as both ends.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) &&
            text.endsWith(QLatin1Char('\'')))
            text = text.mid(1, text.size() - 2);
        return text;
    }
    default:
        return value;
    }
}
} // namespace qel
