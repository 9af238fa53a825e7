#pragma once

#include <functional>
#include <type_traits>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qel {
// Classes created by name: screens, frames, controls, grid columns and cells. Each unit has a
// registration function that main() calls in the start-up order (no static initialisers: the
// linker would drop them from the static libraries). A name that is not registered gives
// nothing.
class TClassRegistry final
{
public:
    using TFactory = std::function<QObject *(QObject *AParent)>;

    static TClassRegistry &Instance();

    // Registers AFactory under AClassName (case-sensitive); a second registration replaces it.
    void Register(const QString &AClassName, TFactory AFactory);
    template <typename T> void Register(const QString &AClassName);
    void Unregister(const QString &AClassName);
    bool IsRegistered(const QString &AClassName) const;
    QStringList ClassNames() const;

    // A new object of the class registered under AClassName, or nullptr when none is.
    QObject *Create(const QString &AClassName, QObject *AParent = nullptr) const;
    // The names Create was asked for while none was registered under them, so a check can
    // find a screen that names a class nobody registered.
    QStringList MissedNames() const;
    // The same, when the object is a T; an object of another class is freed and nullptr given.
    template <typename T> T *CreateAs(const QString &AClassName, QObject *AParent = nullptr) const;

private:
    TClassRegistry() = default;
};

template <typename T> void TClassRegistry::Register(const QString &AClassName)
{
    Register(AClassName, [](QObject *AParent) -> QObject * {
        if constexpr (std::is_base_of_v<QWidget, T>)
            return new T(qobject_cast<QWidget *>(AParent));
        else
            return new T(AParent);
    });
}

template <typename T> T *TClassRegistry::CreateAs(const QString &AClassName, QObject *AParent) const
{
    QObject *object = Create(AClassName, AParent);
    if (auto *typed = qobject_cast<T *>(object))
        return typed;
    delete object;
    return nullptr;
}

} // namespace qel
