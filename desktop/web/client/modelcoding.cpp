#include "modelcoding.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace modelcoding {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole text as a decimal number (a point before the fraction, whatever the user's locale), or nothing when
// it holds anything else.
std::optional<double> parseNumber(const std::string& text) {
    const std::string digits = trimmed(text);
    const char* begin = digits.data();
    const char* const end = begin + digits.size();
    const bool plus = begin != end && *begin == '+';
    if (plus) ++begin;
    if (begin == end || (plus && *begin == '-')) return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

long long integerFromDouble(double value) {
    // Outside this range the conversion is undefined; such a value is a range error and reads as zero.
    constexpr double kLimit = 9223372036854775807.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) return 0;
    return static_cast<long long>(value);
}

// Past the closing quote of the text whose opening quote is at p; end when it does not close.
const char* textEnd(const char* p, const char* end) {
    for (++p; p != end; ++p) {
        if (*p == '\\') {
            if (++p == end) break;
        } else if (*p == '"') {
            return p + 1;
        }
    }
    return end;
}

// Why a JSON text passes a limit: its arrays and objects nest deeper than kMaxNesting, or they hold more than
// kMaxElements values in all, counted by the commas between them; brackets and commas inside texts aside. Empty
// within the limits. A text that is no JSON may pass; the parser then refuses it before it gets deeper or larger
// than counted. Closing brackets never count below the top level: a damaged archive is read from each of its items
// on, and those before an item must not hide how deep it nests.
QString limitPassed(const char* p, const char* end) {
    int depth = 0;
    long separators = 0;
    for (; p != end; ++p) {
        if (*p == '"') {
            p = textEnd(p, end) - 1;
        } else if (*p == '[' || *p == '{') {
            if (++depth > kMaxNesting) return QStringLiteral("it nests deeper than %1 levels").arg(kMaxNesting);
        } else if (*p == ']' || *p == '}') {
            if (depth > 0) --depth;
        } else if (*p == ',') {
            // Every value but the first of an array or object follows one.
            if (++separators >= kMaxElements) return QStringLiteral("it holds more than %1 elements").arg(kMaxElements);
        }
    }
    return {};
}

} // namespace

long long readInteger(const json& value) {
    switch (value.type()) {
    case json::value_t::number_integer:
        return value.get<long long>();
    case json::value_t::number_unsigned: {
        const auto number = value.get<unsigned long long>();
        return number > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? 0
                   : static_cast<long long>(number);
    }
    case json::value_t::number_float:
        return integerFromDouble(value.get<double>());
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::string: {
        const std::string text = trimmed(value.get<std::string>());
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end == text.c_str() + text.size() && errno != ERANGE) return number;
        const auto real = parseNumber(text);
        return real ? integerFromDouble(*real) : 0;
    }
    default:
        return 0;
    }
}

double readDouble(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return parseNumber(value.get<std::string>()).value_or(0);
    return 0;
}

bool readFlag(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes")) return true;
        if (text == QLatin1String("false") || text == QLatin1String("no")) return false;
        return parseNumber(text.toStdString()).value_or(0) != 0;
    }
    return false;
}

QString readText(const json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return QString::fromStdString(value.dump());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

QStringList readTextList(const json& value) {
    QStringList list;
    if (!value.is_array()) return list;
    for (const json& element : value) {
        const QString text = readText(element);
        if (!text.isNull()) list.append(text);
    }
    return list;
}

json textValue(const QString& text) {
    if (text.isNull()) return nullptr;
    return text.toStdString();
}

json parseJSON(const QByteArray& bytes, QString* refusal) {
    const char* const end = bytes.constData() + bytes.size();
    const QString passed = limitPassed(bytes.constData(), end);
    if (refusal) *refusal = passed;
    if (!passed.isEmpty()) return json(json::value_t::discarded);
    return json::parse(bytes.constData(), end, nullptr, false);
}

bool isArchiveOfClass(const json& archive, const char* className) {
    if (!archive.is_object()) return false;
    const auto cls = archive.find(kArchiveClassKey);
    return cls != archive.end() && cls->is_string() && cls->get_ref<const std::string&>() == className;
}

namespace {

const char* skipSpace(const char* p, const char* end) {
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p;
}

// Whether the object whose '{' is at p begins with the key "class": the start of an archived model. JSON holds this
// nowhere inside a text (a quote there is escaped), so it is found again after damage whatever came before it.
bool opensArchive(const char* p, const char* end) {
    static constexpr char kClassKey[] = "\"class\"";
    constexpr size_t kClassKeyLength = sizeof kClassKey - 1;
    p = skipSpace(p + 1, end);
    if (size_t(end - p) < kClassKeyLength || std::memcmp(p, kClassKey, kClassKeyLength) != 0) return false;
    p = skipSpace(p + kClassKeyLength, end);
    return p != end && *p == ':';
}

// Past the bracket that closes the object whose '{' is at p, texts passed by their quotes and escapes alone; null
// when it does not close before end.
const char* objectEnd(const char* p, const char* end) {
    int depth = 0;
    for (; p != end; ++p) {
        if (*p == '"') {
            p = textEnd(p, end) - 1;
        } else if (*p == '[' || *p == '{') {
            ++depth;
        } else if ((*p == ']' || *p == '}') && --depth == 0) {
            return p + 1;
        }
    }
    return nullptr;
}

// The archived models of a damaged text, each read from its opening up to the next one's: a bad byte costs the model
// it lies in (a quote that opens a text, a bracket) and nothing before or after it, be it in the archive's header,
// between two models or in one. The archived models are flat (no model inside one), so every opening found is one of
// the array's items, but for the archive's own at the start.
std::vector<json> itemsAfterDamage(const char* begin, const char* end) {
    std::vector<const char*> openings;
    const char* const start = skipSpace(begin, end);
    for (const char* p = start == end ? end : start + 1; p != end; ++p)
        if (*p == '{' && opensArchive(p, end)) openings.push_back(p);
    std::vector<json> items;
    for (size_t i = 0; i < openings.size(); ++i) {
        const char* const close = objectEnd(openings[i], i + 1 < openings.size() ? openings[i + 1] : end);
        if (!close) continue;
        json item = json::parse(openings[i], close, nullptr, false);
        if (item.is_object()) items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::optional<ArchiveItems> readArrayArchiveItems(const QByteArray& bytes) {
    QString refusal;
    json archive = parseJSON(bytes, &refusal);
    if (!refusal.isEmpty()) return std::nullopt;
    const bool isArray = isArchiveOfClass(archive, kArrayClassName);
    if (isArray) {
        const auto items = archive.find(kArchiveItemsKey);
        if (items != archive.end() && items->is_array()) {
            ArchiveItems read{{}, true};
            for (json& item : *items)
                read.items.push_back(std::move(item));
            return read;
        }
    }
    // Damage, in the items or in the header (a class tag or key that a bad byte changed, a missing bracket).
    std::vector<json> items = itemsAfterDamage(bytes.constData(), bytes.constData() + bytes.size());
    if (items.empty() && !isArray) return std::nullopt;
    return ArchiveItems{std::move(items), false};
}

json encodeText(const QString& text) {
    return json{{kArchiveClassKey, kTextClassName}, {kArchiveValueKey, textValue(text)}};
}

std::optional<QString> decodeText(const json& archive) {
    if (!isArchiveOfClass(archive, kTextClassName)) return std::nullopt;
    const auto value = archive.find(kArchiveValueKey);
    if (value == archive.end() || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

QByteArray archivedData(const json& archive) {
    const std::string text = archive.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

json readArchive(const QByteArray& bytes) {
    return parseJSON(bytes);
}

} // namespace modelcoding
