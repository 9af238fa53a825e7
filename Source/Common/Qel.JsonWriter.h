#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace qel {
using TJson = nlohmann::ordered_json;

// The one JSON writer of the program: compact, members in their order, every character below
// 32 and above 127 as a four-digit \u escape (so the text is pure ASCII), numbers in the
// shortest form that reads back the same. Every JSON text sent or stored goes through it.
QByteArray JsonToText(const nlohmann::ordered_json &AValue);
QByteArray JsonToText(const nlohmann::json &AValue);
QString JsonToString(const nlohmann::ordered_json &AValue);

// Appends AUtf8 as a quoted JSON string with the escapes above.
void AppendJsonString(QByteArray &AOut, std::string_view AUtf8);
// Appends a number in its shortest round-trip form (null when not finite).
void AppendJsonNumber(QByteArray &AOut, double AValue);
} // namespace qel
