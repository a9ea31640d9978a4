/*
 * Implements the table-driven tokenizer. The constructor indexes the symbols by start text, and
 * those that can match by their bytes. ScanFromStream or ScanFromBytes loads the whole text, ends
 * it with a 0 and resets the scan. Each NextToken then picks blanks, a symbol (ScanSymbol, then
 * perhaps ScanToEndOfLine or ScanToEndSymbol), a number or an identifier by the class of the first
 * byte. Every read goes through At, which relies on the 0 at FTextLength, and through Take, which
 * raises the high-water count that token positions come from.
 */
#include "text/lexer.h"

#include <QIODevice>
#include <QLocale>

#include <stdexcept>

namespace {

// The flag values must equal kBlank, kSymbol, kIdentStart and kStopsIdentifier in the header. Only
// letters and underscore start an identifier. Blanks, symbol characters and the 0 byte stop one,
// so every byte with no flag continues it, digits and bytes 128 to 255 among them.
constexpr std::array<std::uint8_t, 256> BuildClasses() {
  std::array<std::uint8_t, 256> c{};
  constexpr std::uint8_t blank = 1, symbol = 2, identStart = 4, stops = 8;
  for (int b : {9, 10, 13, 32}) c[b] = blank | stops;
  for (int b = 33; b <= 47; ++b) c[b] = symbol | stops;
  for (int b = 58; b <= 64; ++b) c[b] = symbol | stops;
  for (int b = 91; b <= 94; ++b) c[b] = symbol | stops;
  c[96] = symbol | stops;
  for (int b = 123; b <= 127; ++b) c[b] = symbol | stops;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] = identStart;
  for (int b = 'a'; b <= 'z'; ++b) c[b] = identStart;
  c['_'] = identStart;
  c[0] = stops;
  return c;
}

// Latin-1 bytes of a symbol text, or false when a character cannot be a byte.
bool ToBytes(const QString &aText, std::string &aBytes) {
  aBytes.clear();
  aBytes.reserve(aText.size());
  for (QChar ch : aText) {
    if (ch.unicode() > 255) return false;
    aBytes.push_back(static_cast<char>(ch.unicode()));
  }
  return true;
}

}  // namespace

// Built once, at static initialisation, and shared by every lexer.
const std::array<std::uint8_t, 256> TZYQ_Lexer::kClass = BuildClasses();

// A separator that is empty or longer than one character keeps the default, because the lexer
// compares a single byte.
TZYQ_FormatSettings TZYQ_FormatSettings::FromLocale(const QLocale &aLocale) {
  TZYQ_FormatSettings s;
  const QString dec = aLocale.decimalPoint();
  const QString group = aLocale.groupSeparator();
  if (dec.size() == 1) s.DecimalSeparator = dec.at(0);
  if (group.size() == 1) s.ThousandSeparator = group.at(0);
  return s;
}

TZYQ_FormatSettings TZYQ_FormatSettings::Default() { return FromLocale(QLocale()); }

TZYQ_LexerSymbols::TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbol)
    : FSymbolStart(aSymbol), FTokenType(aTokenType) {}

TZYQ_LexerSymbols::TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbolStart,
                                     const QString &aSymbolEnd)
    : FSymbolStart(aSymbolStart), FSymbolEnd(aSymbolEnd), FTokenType(aTokenType) {}

TZYQ_LexerSymbols::TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbol, int aTokenSubtype)
    : FSymbolStart(aSymbol), FTokenType(aTokenType), FTokenSubType(aTokenSubtype) {}

TZYQ_LexerSymbols::TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbolStart,
                                     const QString &aSymbolEnd, int aTokenSubtype)
    : FSymbolStart(aSymbolStart), FSymbolEnd(aSymbolEnd), FTokenType(aTokenType), FTokenSubType(aTokenSubtype) {}

void TZYQ_Lexer::TZYQ_LexerBookmark::SetBookmark(const QString &aName,
                                                 std::unique_ptr<TZYQ_LexerBookmarkData> aValue) {
  FBookmark[aName] = std::move(aValue);
}

const TZYQ_Lexer::TZYQ_LexerBookmarkData *TZYQ_Lexer::TZYQ_LexerBookmark::GetBookmark(const QString &aName) const {
  auto it = FBookmark.find(aName);
  return it == FBookmark.end() ? nullptr : it->second.get();
}

TZYQ_Lexer::TZYQ_Lexer(const QList<TZYQ_LexerSymbols *> &aSymbolArray, bool aOwnObjects, bool aSkipBlanks)
    : FOwnObjects(aOwnObjects), FSkipBlanks(aSkipBlanks) {
  // Room for one block plus the terminating 0.
  FText.reserve(kBlockSize + 1);
  for (qsizetype i = 0; i < aSymbolArray.size(); ++i) {
    TZYQ_LexerSymbols *symbol = aSymbolArray[i];
    if (!symbol) continue;
    if (FLexerSymbolDictionary.contains(symbol->SymbolStart())) {
      const QString key = symbol->SymbolStart();
      // When the table owns its entries, it frees those already inserted and every later entry of
      // the list that was not inserted, the duplicate at i included. The contains check stops a
      // pointer listed twice from being freed twice.
      if (FOwnObjects) {
        // The table owns what it was given: nothing may leak when it refuses.
        const QList<TZYQ_LexerSymbols *> added = FLexerSymbolDictionary.values();
        qDeleteAll(added);
        for (qsizetype j = i; j < aSymbolArray.size(); ++j) {
          if (!added.contains(aSymbolArray[j])) delete aSymbolArray[j];
        }
      }
      throw std::invalid_argument("Duplicate lexer symbol: " + key.toStdString());
    }
    FLexerSymbolDictionary.insert(symbol->SymbolStart(), symbol);

    // Only a start made of symbol characters can ever be matched by a run.
    std::string start, end;
    // Such an entry stays in FLexerSymbolDictionary but is never matched.
    if (symbol->SymbolStart().isEmpty() || !ToBytes(symbol->SymbolStart(), start)) continue;
    bool matchable = true;
    for (unsigned char c : start) matchable = matchable && IsSymbolChar(c);
    if (!matchable) continue;
    if (!ToBytes(symbol->SymbolEnd(), end)) {
      // An end symbol that is no byte text can never be found: the scan runs to the end.
      end.assign(1, '\0');
    }
    // FStartsSymbol lets ScanSymbol skip the lookup at once. FMaxSymbolLength caps the
    // longest-match loop.
    FStartsSymbol[static_cast<unsigned char>(start[0])] = true;
    FMaxSymbolLength = std::max(FMaxSymbolLength, start.size());
    FMatch.emplace(std::move(start), MatchEntry{symbol, std::move(end)});
  }
  ResetScan();
}

TZYQ_Lexer::~TZYQ_Lexer() {
  if (FOwnObjects) qDeleteAll(FLexerSymbolDictionary);
}

// The symbol-run cache is cleared too, since its positions refer to the old text. Bookmarks are
// kept.
void TZYQ_Lexer::ResetScan() {
  FTokenType = ttIdentifier;
  FTokenSubType = 0;
  FTokenOffset = 0;
  FTokenLength = 0;
  FTokenPosStart = 0;
  FTokenPosEnd = 0;
  FPos = 0;
  FBufferOverallCount = 0;
  FRunStart = FRunEnd = 0;
}

void TZYQ_Lexer::ScanFromStream(QIODevice *aStream, const TZYQ_FormatSettings &aFormatSettings) {
  FFormatSettings = aFormatSettings;
  FText.clear();
  FStreamStart = 0;
  if (aStream && aStream->isReadable()) {
    // A sequential stream has no position, so its bookmarks count from 0.
    FStreamStart = aStream->isSequential() ? 0 : static_cast<std::uint64_t>(aStream->pos());
    for (;;) {
      const std::size_t old = FText.size();
      // Grows by a block, reads into it, then shrinks to what arrived. A read of 0 or less (end or
      // error) ends the loop.
      FText.resize(old + kBlockSize);
      const qint64 n = aStream->read(FText.data() + old, kBlockSize);
      FText.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n <= 0) break;
    }
  }
  // The text ends at the first 0 byte. Bytes after it stay in FText but are never reached, and the
  // appended 0 makes At(FTextLength) return 0 even when the data held no 0.
  const std::size_t zero = FText.find('\0');
  FTextLength = zero == std::string::npos ? FText.size() : zero;
  FText.push_back('\0');
  ResetScan();
}

void TZYQ_Lexer::ScanFromStream(QIODevice *aStream) { ScanFromStream(aStream, TZYQ_FormatSettings::Default()); }

void TZYQ_Lexer::ScanFromBytes(std::string_view aBytes, const TZYQ_FormatSettings &aFormatSettings) {
  FFormatSettings = aFormatSettings;
  FStreamStart = 0;
  FText.assign(aBytes.data(), aBytes.size());
  const std::size_t zero = FText.find('\0');
  FTextLength = zero == std::string::npos ? FText.size() : zero;
  FText.push_back('\0');
  ResetScan();
}

QString TZYQ_Lexer::Token() const {
  return QString::fromLatin1(FText.data() + FTokenOffset, static_cast<qsizetype>(FTokenLength));
}

void TZYQ_Lexer::ReClassifyToken(TZYQ_TokenType aTokenType, int aTokenSubType) {
  FTokenType = aTokenType;
  FTokenSubType = aTokenSubType;
}

// The last blank and the first other character count as taken, because the loop looked at both.
// Take ignores FTextLength, so the terminator is never counted.
void TZYQ_Lexer::NextIfBlanks() {
  while (IsBlank(At(FPos))) ++FPos;
  if (FPos > 0) Take(FPos - 1);
  Take(FPos);
}

void TZYQ_Lexer::NextIfEOL() {
  while (IsEOL(At(FPos))) ++FPos;
  if (FPos > 0) Take(FPos - 1);
  Take(FPos);
}

void TZYQ_Lexer::Bookmark(const QString &aBookmarkName) {
  auto data = std::make_unique<TZYQ_LexerBookmarkData>();
  // With FStreamStart 100 and FPos 70000, block is 65536, StreamPosition 65636 and BufferOffset
  // 4464.
  const std::size_t block = FPos / kBlockSize * kBlockSize;
  data->StreamPosition = FStreamStart + block;
  data->BufferOffset = static_cast<int>(FPos - block);
  FStreamBookmark.SetBookmark(aBookmarkName, std::move(data));
}

bool TZYQ_Lexer::RewindStream(const QString &aBookmarkName) {
  const TZYQ_LexerBookmarkData *data = FStreamBookmark.GetBookmark(aBookmarkName);
  if (!data || data->StreamPosition < FStreamStart) return false;
  // The example gives back 65636 - 100 + 4464 = 70000. A bookmark from a scan that started later
  // in the stream, or one past the current text, is refused.
  const std::uint64_t pos = data->StreamPosition - FStreamStart + static_cast<std::uint64_t>(data->BufferOffset);
  if (pos > FTextLength) return false;
  FPos = static_cast<std::size_t>(pos);
  return true;
}

bool TZYQ_Lexer::NextToken() {
  FTokenLength = 0;
  FTokenPosStart = 0;
  FTokenPosEnd = 0;
  FTokenSubType = 0;
  if (FSkipBlanks) NextIfBlanks();

  // For "ab+": Take(0) makes the count 1, so "ab" starts at 1. The identifier loop takes index 2,
  // so it ends at 3. "+" takes index 2 again, so its start stays 3, and it ends at 4.
  const std::size_t start = FPos;
  FTokenOffset = start;
  const unsigned char ch = At(start);
  bool result = false;
  // FPos is not advanced at the end.
  if (ch == 0) {
    // The end of the text is never consumed, so every later call lands here too.
    FTokenType = ttEOS;
    FTokenPosStart = static_cast<std::int64_t>(FBufferOverallCount);
  } else {
    Take(FPos++);
    FTokenPosStart = static_cast<std::int64_t>(FBufferOverallCount);
    if (IsBlank(ch)) {
      while (IsBlank(At(FPos))) ++FPos;
      Take(FPos - 1);
      Take(FPos);
      FTokenType = ttBlank;
      result = true;
    } else if (IsSymbolChar(ch)) {
      ScanSymbol();
      result = true;
    } else if (IsDigit(ch)) {
      // Only one separator is taken, and digits after it are optional: "12." gives ttDouble "12.",
      // and "1.2.3" gives "1.2" and then the symbol ".". The c != 0 test keeps a 0 separator from
      // matching the terminator, and a separator above 255 never matches.
      FTokenType = ttInteger;
      const char16_t sep = FFormatSettings.DecimalSeparator.unicode();
      bool sepTaken = false;
      for (;;) {
        unsigned char c = At(FPos);
        Take(FPos);
        if (!sepTaken && c != 0 && c == sep) {
          FTokenType = ttDouble;
          sepTaken = true;
          ++FPos;
          c = At(FPos);
          Take(FPos);
        }
        if (!IsDigit(c)) break;
        ++FPos;
      }
      result = true;
    } else if (IsIdentifierStart(ch)) {
      while (!(kClass[At(FPos)] & kStopsIdentifier)) ++FPos;
      Take(FPos - 1);
      Take(FPos);
      FTokenType = ttIdentifier;
      result = true;
    }
    // Any other character is consumed and starts no token.
  }
  if (result) FTokenLength = static_cast<std::int64_t>(FPos - start);
  FTokenPosEnd = FTokenPosStart + FTokenLength;
  return result;
}

void TZYQ_Lexer::ScanSymbol() {
  // The first character is taken; FPos is just after it.
  const std::size_t start = FPos - 1;
  // A symbol that starts inside the last run reuses that run's end. With "+=" in the table, "+=>"
  // gives "+=" and then ">" without being scanned again.
  if (!(start >= FRunStart && start < FRunEnd)) {
    std::size_t end = FPos;
    while (IsSymbolChar(At(end))) ++end;
    FRunStart = start;
    FRunEnd = end;
  }
  // The whole run and the character after it have been read, as far as the
  // positions are concerned, even when only part of the run makes the token.
  Take(FRunEnd - 1);
  Take(FRunEnd);

  const std::size_t runLength = FRunEnd - start;
  const MatchEntry *entry = nullptr;
  std::size_t length = 1;
  if (FStartsSymbol[static_cast<unsigned char>(FText[start])]) {
    // Longest match first. With "<" and "<=" in the table and a run "<=>", length 3 finds nothing
    // and 2 matches "<=". With no match the token is one character, ttSingleSymbol.
    for (std::size_t n = std::min(runLength, FMaxSymbolLength); n >= 1; --n) {
      auto it = FMatch.find(std::string_view(FText.data() + start, n));
      if (it != FMatch.end()) {
        entry = &it->second;
        length = n;
        break;
      }
    }
  }
  FPos = start + length;
  switch (length) {
    case 1: FTokenType = ttSingleSymbol; break;
    case 2: FTokenType = ttDoubleSymbol; break;
    case 3: FTokenType = ttTripleSymbol; break;
    default: FTokenType = ttQuadrupleSymbol; break;
  }
  if (!entry) return;
  FTokenType = entry->Symbol->TokenType();
  FTokenSubType = entry->Symbol->TokenSubType();
  // The comment runs up to the end-of-line character and leaves it unread, so it comes back as the
  // next token.
  if (FTokenType == ttCommentSingleLine) ScanToEndOfLine();
  if (!entry->End.empty()) ScanToEndSymbol(entry->End);
}

void TZYQ_Lexer::ScanToEndOfLine() {
  for (;;) {
    const unsigned char c = At(FPos);
    Take(FPos);
    if (c == 0 || IsEOL(c)) return;
    ++FPos;
  }
}

void TZYQ_Lexer::ScanToEndSymbol(const std::string &aSymbolEnd) {
  // The match text collects the symbol characters of a run that occur in the end
  // symbol; it starts again at each run and is never shortened from the left, so
  // only its length and whether it is still a prefix of the end symbol matter.
  const std::size_t endLength = aSymbolEnd.size();
  for (;;) {
    // Skips the bytes that cannot belong to the end symbol. The last skipped byte and the current
    // one count as taken.
    unsigned char c = At(FPos);
    while (c != 0 && !IsSymbolChar(c)) c = At(++FPos);
    if (FPos > 0) Take(FPos - 1);
    Take(FPos);
    if (c == 0) return;

    std::size_t matchLength = 0;
    bool matchIsPrefix = true;
    bool found = false;
    while (IsSymbolChar(c)) {
      if (aSymbolEnd.find(static_cast<char>(c)) != std::string::npos) {
        matchIsPrefix = matchIsPrefix && matchLength < endLength &&
                        static_cast<unsigned char>(aSymbolEnd[matchLength]) == c;
        ++matchLength;
      } else {
        matchLength = 0;
        matchIsPrefix = true;
      }
      found = matchIsPrefix && matchLength == endLength;
      Take(FPos);
      c = At(++FPos);
      Take(FPos);
      if (found) return;
    }
    // A run ended without a match, so scanning goes on with the next run.
    if (c == 0) return;
  }
}
