// The update client's parts on their own: the name de-obfuscation, the control file,
// the package reader and the downloader against a real HTTPS server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/app.settings.h"
#include "foundation/update/https_server.h"
#include "security/obfuscators.h"
#include "update/application.update.ctrlfile.h"
#include "update/application.zcompress.h"
#include "update/http.downloader.INET.h"

namespace {

// A file that cannot be opened reads as empty, so a missing file compares like an empty one.
QByteArray ReadAll(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper; the test continues and fails on its
// own checks.
void WriteAll(const QString &file, const QByteArray &data) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Drains every posted message without waiting. Each must be a progress message for file id 7.
// Returns their codes in the order they were posted.
std::vector<std::int64_t> Progress(msg::QueueWindow &window) {
  std::vector<std::int64_t> codes;
  msg::Message m;
  while (window.next(m, std::chrono::milliseconds(0))) {
    EXPECT_EQ(m.msg, WM_DOWNLOAD_PROGRESS);
    EXPECT_EQ(m.wParam, 7u);
    codes.push_back(m.lParam);
  }
  return codes;
}

}  // namespace

TEST(UpdateParts, DeobfuscatesWithTheTableFromTheSettings) {
  // Table 5c1e9a07d3b2468f0e7a91c4b6d82f53: "A" (0x41) XOR 0x5c is 0x1d.
  EXPECT_EQ(DeobfuscateHexText(""), "");
  EXPECT_EQ(DeobfuscateHexText("1d"), "A");
  EXPECT_EQ(DeobfuscateHexText("1D5"), "A");  // an odd last digit is ignored
  const QString seventeen = QStringLiteral("ABCDEFGHIJKLMNOPQ");
  const QString hidden = ObfuscateHexText(seventeen);
  // Each character becomes two hex digits, so 17 characters give 34.
  EXPECT_EQ(hidden.size(), 34);
  EXPECT_EQ(hidden.right(2), "0d");  // the seventeenth character uses the first entry again: 0x51 ^ 0x5c
  EXPECT_EQ(DeobfuscateHexText(hidden), seventeen);
  EXPECT_EQ(DeobfuscateHexText("a3"), QString(QChar(0xFF)));  // codes up to 255
  // Digits of other scripts, as a downloaded control file may hold them, are no
  // hexadecimal digits either.
  for (const QString &bad : {QStringLiteral("zz"), QStringLiteral("1g"), QStringLiteral("-1"), QStringLiteral(" 1"),
                             QStringLiteral("1\u0661"), QStringLiteral("\uFF11\uFF11"), QStringLiteral("\u0100a")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_THROW(DeobfuscateHexText(bad), TzyqUtilsStrings::EConvertError);
  }
  // Another table from the settings.
  QTemporaryDir dir;
  const QString ini = dir.filePath("s.ini");
  WriteAll(ini, "[Update]\nObfuscationTable=00000000000000000000000000000000\n");
  // Pointing the settings at this file changes the table. Resetting the name afterwards lets later
  // tests read the default again.
  zyq::SetSettingsFileName(ini);
  EXPECT_EQ(DeobfuscateHexText("41"), "A");
  zyq::SetSettingsFileName(QString());
}

TEST(UpdateParts, ControlFileReadsItsKeys) {
  auto file = zyq::serializers::JSONToObject<TzyqApplicationUpdateControlFile>(zyq::serializers::ParseJSON(
      R"({"NetworkType":1,"PackageType":0,"UpdateType":1,"UpdateMode":1,"ReleaseDate":"2024-07-28T10:20:30.123Z",)"
      R"("UpdateAddress":"ab","FileName":"cd","FileVersionStr":"0.62 beta","FileVersionInt":1040187392,"x":1})"));
  EXPECT_EQ(file->FNetworkType, untLAN);
  EXPECT_EQ(file->FUpdateType, uatDownloadToFolder);
  EXPECT_EQ(file->FUpdateMode, umRequired);
  // The milliseconds of the release date survive reading.
  EXPECT_EQ(file->FReleaseDate.time().msec(), 123);
  EXPECT_EQ(file->FFileVersionInt, 1040187392u);
  EXPECT_EQ(file->FFileName, "cd");
  const QByteArray text = file->ToJSstring();
  // Writing back keeps the keys in this order, with the enum fields as numbers.
  EXPECT_TRUE(text.startsWith(R"({"NetworkType":1,"PackageType":0,"UpdateType":1,"UpdateMode":1,)")) << text.data();

  // A mode the program does not know is no mode to act on: the file does not read.
  try {
    zyq::serializers::JSONToObject<TzyqApplicationUpdateControlFile>(
        zyq::serializers::ParseJSON(R"({"UpdateMode":7,"FileName":"cd"})"));
    ADD_FAILURE() << "read";
  } catch (const TzyqUtilsStrings::EConvertError &e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Property UpdateMode: ")) << e.what();
  }
}

TEST(UpdateParts, PackageReaderUnpacksOnlyPlainNamesAndWholeStreams) {
  QTemporaryDir dir;
  const QString source = dir.filePath("source.bin");
  QByteArray content;
  // Bytes follow i*7 mod 251, a fixed pattern large enough for a real compressed stream.
  for (int i = 0; i < 200000; ++i) content += char(i * 7 % 251);
  WriteAll(source, content);
  const QString app = dir.filePath("app");
  QDir().mkpath(app);
  const QString package = dir.filePath("p.dat");
  CompressZ(source, "Program.exe", package);

  TzyqApplicationZDecompress z;
  z.SetSingleZDecompress_DestinationFolder(app);
  // A file already sits at the target name, to show that unpacking replaces it.
  WriteAll(app + "/Program.exe.new", "old");
  ASSERT_TRUE(z.DecompressZ(package));
  // The output name is the destination folder plus the stored name plus ".new". The extra
  // extension swaps ".new" for ".upd".
  EXPECT_EQ(z.SingleZDecompress_DecompressFileName(), app + "/Program.exe.new");
  EXPECT_EQ(ReadAll(app + "/Program.exe.new"), content);  // the earlier one replaced
  z.SetSingleZDecompress_DestinationExtraExtension("upd");
  ASSERT_TRUE(z.DecompressZ(package));
  EXPECT_EQ(z.SingleZDecompress_DecompressFileName(), app + "/Program.exe.upd");

  const QByteArray good = ReadAll(package);
  // Builds a header as the test lays it out: "ZEDAR", a kind byte of 0, the name length as four
  // bytes with the lowest first, then the name. For "x", the length bytes are 1, 0, 0, 0.
  auto header = [](const QByteArray &name) {
    QByteArray h("ZEDAR\0", 6);
    const quint32 n = quint32(name.size());
    for (int i = 0; i < 4; ++i) h += char(n >> (8 * i));
    return h + name;
  };
  // The stream starts after 6 bytes of magic and kind, 4 bytes of length, and the 11 bytes of
  // "Program.exe", that is, at offset 21.
  const QByteArray stream = good.mid(6 + 4 + 11);
  struct Case {
    const char *what;
    QByteArray bytes;
    bool refused;  // false: "not a package" (False); true: an error
  } cases[] = {
      {"other magic", "ZIPAR" + good.mid(5), false},
      {"kind 1", good.left(5) + '\1' + good.mid(6), false},
      {"folder in the name", header("sub/x") + stream, true},
      {"parent folder", header("..") + stream, true},
      {"backslash", header("..\\x") + stream, true},
      {"empty name", header("") + stream, true},
      {"name longer than the file", header("x").left(6) + QByteArray("\xff\x00\x00\x00", 4) + "x", true},
      {"negative length", header("x").left(6) + QByteArray("\xff\xff\xff\xff", 4) + "x", true},
      {"cut-short stream", header("cut") + stream.left(stream.size() / 2), true},
      {"damaged stream", header("bad") + QByteArray(64, 'x'), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir out;
    TzyqApplicationZDecompress r;
    r.SetSingleZDecompress_DestinationFolder(out.path());
    const QString file = dir.filePath("case.dat");
    WriteAll(file, c.bytes);
    if (c.refused)
      EXPECT_THROW(r.DecompressZ(file), EzyqZDecompressError);
    else
      EXPECT_FALSE(r.DecompressZ(file));
    // Whatever the failure, nothing is left in the destination folder and the output name stays
    // empty.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_TRUE(r.SingleZDecompress_DecompressFileName().isEmpty());
  }
  // Content beyond the cap is refused as well.
  QTemporaryDir out;
  TzyqApplicationZDecompress capped;
  capped.SetSingleZDecompress_DestinationFolder(out.path());
  // The 200,000-byte content exceeds the 1,000-byte cap, so unpacking throws and leaves no partial
  // file.
  capped.MaxOutputSize = 1000;
  EXPECT_THROW(capped.DecompressZ(package), EzyqZDecompressError);
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  // With no destination folder set, unpacking answers false instead of throwing.
  TzyqApplicationZDecompress nowhere;
  EXPECT_FALSE(nowhere.DecompressZ(package));
}

class Downloader : public ::testing::Test {
 protected:
  // Fails every test at once if the server could not bind or make its certificate.
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  // Each downloader trusts the server's PEM file. The stall limit is in seconds and lets the
  // failure test give up quickly.
  TzyqHttpDownloaderINET Make(long stall = 5) {
    TzyqHttpDownloaderOptions o;
    o.certificateFile = server.certificateFile();
    o.stallSeconds = stall;
    return TzyqHttpDownloaderINET(o);
  }
  HttpsServer server;
  msg::QueueWindow window;
};

TEST_F(Downloader, ReportsStatusPercentsAndTheEnd) {
  // 3 MiB plus 5 bytes leaves a short last chunk and yields many percent reports.
  QByteArray body(3 * 1024 * 1024 + 5, 'b');
  server.set("/big", Route(200, body));
  QTemporaryDir dir;
  const QString file = dir.filePath("big.bin");
  auto d = Make();
  ASSERT_TRUE(d.DownloadFile(server.base() + "/big", file, 7, window.handle())) << d.LastError().toStdString();
  EXPECT_EQ(ReadAll(file), body);
  const auto codes = Progress(window);
  ASSERT_GE(codes.size(), 4u);
  // Expected codes: 201 first, then rising percents, 100 twice, and 202 last.
  EXPECT_EQ(codes.front(), 201);
  EXPECT_EQ(codes[codes.size() - 3], 100);
  EXPECT_EQ(codes[codes.size() - 2], 100);  // once more after the body
  EXPECT_EQ(codes.back(), 202);
  // Starts at index 2, so it compares every pair from the first percent through the first 100 and
  // leaves out the 201.
  for (std::size_t i = 2; i + 2 < codes.size(); ++i) EXPECT_GT(codes[i], codes[i - 1]);

  // No length: no percent at all, and no division by nothing.
  server.set("/nolength", Route(200, "abc").NoLength());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(d.DownloadFile(server.base() + "/nolength", buffer, 7, window.handle()));
  EXPECT_EQ(buffer.data(), "abc");
  EXPECT_EQ(Progress(window), (std::vector<std::int64_t>{201, 202}));

  // File id 0 or no window: the same download, nothing posted.
  buffer.seek(0);
  EXPECT_TRUE(d.DownloadFile(server.base() + "/nolength", buffer, 0, window.handle()));
  // A window handle of 0 turns off reporting just as file id 0 does.
  EXPECT_TRUE(d.DownloadFile(server.base() + "/nolength", buffer, 7, 0));
  EXPECT_TRUE(Progress(window).empty());
}

TEST_F(Downloader, FailuresAnswerFalse) {
  QTemporaryDir dir;
  const QString file = dir.filePath("x.bin");
  auto d = Make(1);
  // 404: 400, nothing written, an empty file left for the caller to remove.
  EXPECT_FALSE(d.DownloadFile(server.base() + "/missing", file, 7, window.handle()));
  EXPECT_EQ(Progress(window), std::vector<std::int64_t>{400});
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(QFileInfo(file).size(), 0);

  // The redirect points to plain http, /stall sends headers and then falls silent past the
  // one-second limit, and /short closes after 10 of the 20 declared bytes.
  server.set("/redirect", Route(302, "", QStringLiteral("http://127.0.0.1:%1/plain").arg(server.port()).toLatin1()));
  server.set("/stall", Route(200, QByteArray(1000, 's')).StallAfter(0));
  server.set("/short", Route(200, QByteArray(10, 's')).Declared(20));
  const char *failing[] = {"/redirect", "/stall", "/short"};
  for (const char *path : failing) {
    SCOPED_TRACE(path);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(d.DownloadFile(server.base() + path, buffer, 7, window.handle()));
    const auto codes = Progress(window);
    // A failed download never posts the end code 202.
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), 202) == codes.end());
  }
  // Plain http, and a server whose certificate nobody trusts: no connection at all.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_FALSE(d.DownloadFile(QStringLiteral("http://127.0.0.1:%1/big").arg(server.port()), buffer, 7, window.handle()));
  // Default options name no certificate file, so the handshake fails before any request is sent.
  TzyqHttpDownloaderINET untrusting{TzyqHttpDownloaderOptions{}};
  server.set("/ok", Route(200, "ok"));
  EXPECT_FALSE(untrusting.DownloadFile(server.base() + "/ok", buffer, 7, window.handle()));
  EXPECT_TRUE(Progress(window).empty());
  EXPECT_TRUE(buffer.data().isEmpty());
}

TEST_F(Downloader, ABodyLongerThanItsLengthIsCutAtTheLength) {
  // The extra bytes never reach the target; the update path then fails on the signature.
  server.set("/long", Route(200, "0123456789EXTRA").Declared(10));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  auto d = Make();
  // The result is not checked. What matters is that the target receives exactly the 10 declared
  // bytes.
  d.DownloadFile(server.base() + "/long", buffer, 7, 0);
  EXPECT_EQ(buffer.data(), "0123456789");
}
