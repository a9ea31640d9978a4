#include "records/app.settings.datadefinitions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

#include "text/json.writer.h"

TDataDefinitionSettings DataDefinitions;

TDataDefinitionSettings::TDataDefinitionSettings() = default;

const QString &TDataDefinitionSettings::FileName() const {
  if (fFileName.isEmpty() && QCoreApplication::instance()) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString suffix = program.suffix();
    QString base = program.absoluteFilePath();
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    fFileName = base + QStringLiteral(".def");
  }
  return fFileName;
}

// Replaces the definition of the same name (names are matched without regard to case);
// a new name is appended only when aAppend.
void TDataDefinitionSettings::Store(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition,
                                    bool aAppend) {
  if (!aDataDefinition) return;
  const QString key = aDataDefinition->DefinitionName.toLower();
  for (auto &entry : fDict) {
    if (entry.first == key) {
      entry.second = std::move(aDataDefinition);
      return;
    }
  }
  if (aAppend) fDict.emplace_back(key, std::move(aDataDefinition));
}

void TDataDefinitionSettings::DataDefinitionAdd(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition) {
  Store(std::move(aDataDefinition), /*aAppend=*/true);
}

void TDataDefinitionSettings::DataDefinitionDelete(const QString &aDataDefinitionName) {
  const QString key = aDataDefinitionName.toLower();
  for (auto it = fDict.begin(); it != fDict.end(); ++it) {
    if (it->first == key) {
      fDict.erase(it);
      return;
    }
  }
}

bool TDataDefinitionSettings::DataDefinitionExists(const QString &aDataDefinitionName) const {
  return GetDataDefinition(aDataDefinitionName.toLower()) != nullptr;
}

void TDataDefinitionSettings::DataDefinitionGetList(TDataDefinitionList &aList) const {
  aList.clear();
  for (const auto &entry : fDict) aList.emplace_back(entry.second->DefinitionName, entry.second.get());
}

void TDataDefinitionSettings::DataDefinitionUpdate(
    std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition) {
  Store(std::move(aDataDefinition), /*aAppend=*/false);
}

TSQLTaskDataTransporterDataDefinition *TDataDefinitionSettings::GetDataDefinition(const QString &aIndex) const {
  for (const auto &entry : fDict)
    if (entry.first == aIndex) return entry.second.get();
  return nullptr;
}

void TDataDefinitionSettings::Load() {
  const QString name = FileName();
  if (name.isEmpty() || !QFileInfo::exists(name)) return;
  fDict.clear();
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()).toStdString());
  auto list = TDataDefinitionSettingsJSON::FromJSString(file.readAll());
  for (auto &definition : list) DataDefinitionAdd(std::move(definition));
}

void TDataDefinitionSettings::Save() const {
  std::vector<const TSQLTaskDataTransporterDataDefinition *> list;
  for (const auto &entry : fDict) list.push_back(entry.second.get());
  QSaveFile file(FileName());
  if (!file.open(QIODevice::WriteOnly) || file.write(TDataDefinitionSettingsJSON::ToJSString(list)) < 0 ||
      !file.commit())
    throw std::runtime_error(
        QStringLiteral("Cannot write %1: %2").arg(FileName(), file.errorString()).toStdString());
}

namespace {

// An ordinal is taken only when it names a value of its enumeration.
template <typename E>
void ReadOrdinal(const QJsonObject &o, const char *key, E &field, int count) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return;
  const double d = v.toDouble();
  if (d >= 0 && d < count && d == double(int(d))) field = E(int(d));
}

void ReadByte(const QJsonObject &o, const char *key, std::uint8_t &field) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return;
  const double d = v.toDouble();
  if (d >= 0 && d <= 255 && d == double(int(d))) field = std::uint8_t(int(d));
}

void ReadChar(const QJsonObject &o, const char *key, QChar &field) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString() && v.toString().size() == 1) field = v.toString().at(0);
}

void ReadString(const QJsonObject &o, const char *key, QString &field) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) field = v.toString();
}

}  // namespace

std::vector<std::unique_ptr<TSQLTaskDataTransporterDataDefinition>> TDataDefinitionSettingsJSON::FromJSString(
    const QByteArray &aJSArray) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(aJSArray, &error);
  if (error.error != QJsonParseError::NoError)
    throw std::runtime_error("Data definitions: " + error.errorString().toStdString());
  if (!doc.isArray()) throw std::runtime_error("Data definitions: the file holds no JSON array");
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataDefinition>> result;
  for (const QJsonValue element : doc.array()) {
    if (!element.isObject()) throw std::runtime_error("Data definitions: an element is not a JSON object");
    const QJsonObject o = element.toObject();
    auto d = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
    d->DefinitionName.clear();
    ReadString(o, "definitionname", d->DefinitionName);
    ReadOrdinal(o, "recordformat", d->RecordFormat, 5);
    TFormatSettings &fs = d->FormatSettings;
    fs.CurrencyString.clear();
    fs.ShortDateFormat.clear();
    fs.TimeAMString.clear();
    fs.TimePMString.clear();
    fs.ShortTimeFormat.clear();
    const QJsonValue fsValue = o.value(QLatin1String("formatsettings"));
    if (fsValue.isObject()) {
      const QJsonObject f = fsValue.toObject();
      ReadString(f, "CurrencyString", fs.CurrencyString);
      ReadByte(f, "CurrencyFormat", fs.CurrencyFormat);
      ReadByte(f, "CurrencyDecimals", fs.CurrencyDecimals);
      ReadChar(f, "DateSeparator", fs.DateSeparator);
      ReadChar(f, "TimeSeparator", fs.TimeSeparator);
      ReadString(f, "ShortDateFormat", fs.ShortDateFormat);
      ReadString(f, "TimeAMString", fs.TimeAMString);
      ReadString(f, "TimePMString", fs.TimePMString);
      ReadString(f, "ShortTimeFormat", fs.ShortTimeFormat);
      ReadChar(f, "ThousandSeparator", fs.ThousandSeparator);
      ReadChar(f, "DecimalSeparator", fs.DecimalSeparator);
    } else {
      // Without the object the locale's texts stay as the defaults gave them.
      fs = TFormatSettings::FromLocale();
    }
    ReadChar(o, "separator", d->Separator);
    ReadChar(o, "delimiter", d->Delimiter);
    ReadOrdinal(o, "endofline", d->EndOfLine, 3);
    ReadOrdinal(o, "encoding", d->Encoding, 3);
    result.push_back(std::move(d));
  }
  return result;
}

QByteArray TDataDefinitionSettingsJSON::ToJSString(
    const std::vector<const TSQLTaskDataTransporterDataDefinition *> &aDataDefinition) {
  zyq::JsonValue array = zyq::JsonValue::Array();
  for (const auto *d : aDataDefinition) {
    const TFormatSettings &fs = d->FormatSettings;
    zyq::JsonValue f = zyq::JsonValue::Object();
    f.Set("CurrencyString", fs.CurrencyString);
    f.Set("CurrencyFormat", int(fs.CurrencyFormat));
    f.Set("CurrencyDecimals", int(fs.CurrencyDecimals));
    f.Set("DateSeparator", QString(fs.DateSeparator));
    f.Set("TimeSeparator", QString(fs.TimeSeparator));
    f.Set("ShortDateFormat", fs.ShortDateFormat);
    f.Set("TimeAMString", fs.TimeAMString);
    f.Set("TimePMString", fs.TimePMString);
    f.Set("ShortTimeFormat", fs.ShortTimeFormat);
    f.Set("ThousandSeparator", QString(fs.ThousandSeparator));
    f.Set("DecimalSeparator", QString(fs.DecimalSeparator));
    zyq::JsonValue o = zyq::JsonValue::Object();
    o.Set("definitionname", d->DefinitionName);
    o.Set("recordformat", int(d->RecordFormat));
    o.Set("formatsettings", std::move(f));
    o.Set("separator", QString(d->Separator));
    o.Set("delimiter", QString(d->Delimiter));
    o.Set("endofline", int(d->EndOfLine));
    o.Set("encoding", int(d->Encoding));
    array.Append(std::move(o));
  }
  return zyq::WriteJson(array);
}
