#pragma once

#include <memory>
#include <type_traits>

#include <QString>

#include "Qel.Crypt.h"
#include "Qel.REST.JsonReflect.h"

// A field interceptor that writes a text field encrypted and reads it back decrypted; only the
// value changes, the member name and the rest of the object follow the mapper's rules. A
// program derives one class per cryptor.
class JSONCryptFieldInterceptor : public TQelJSONInterceptor
{
public:
    QString StringConverter(const QString &AValue) const override;
    QString StringReverter(const QString &AArg) const override;

    // The cryptor to use; asked for on every field converted.
    virtual std::shared_ptr<ICryptor> Cryptor() const = 0;
};

// Binds a text field to an interceptor of class T (a JSONCryptFieldInterceptor descendant):
//   QEL_FIELD(FApiKey, JsonCryptAttribute<JSONCryptFieldInterceptorShopify>())
template <class T> qel::TJsonAttribute JsonCryptAttribute()
{
    static_assert(std::is_base_of_v<JSONCryptFieldInterceptor, T>,
                  "JsonCryptAttribute needs a JSONCryptFieldInterceptor class");
    return JsonReflect(std::make_shared<const T>());
}
