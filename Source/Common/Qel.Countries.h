#pragma once

#include <vector>

#include <QString>

// The countries and territories with their ISO 3166-1 codes and English names, in alphabetical
// order of the names, for the country editor of store addresses. The names are the standard's
// short names of the early 2010s (plus the withdrawn Netherlands Antilles, which old addresses
// still carry).
class TCountries final
{
public:
    struct TCountryInfo
    {
        int Code = 0;   // numeric code
        QString Alpha2; // two-letter code
        QString Alpha3; // three-letter code
        QString Name;   // English name
    };

    TCountries() = delete;

    static const std::vector<TCountryInfo> &Items();
    // Codes compare without regard to case; none when the code is not in the table.
    static const TCountryInfo *FindByAlpha2(const QString &AAlpha2);
    static const TCountryInfo *FindByAlpha3(const QString &AAlpha3);
    static const TCountryInfo *FindByCode(int ACode);
    static const TCountryInfo *FindByName(const QString &AName);
};
