#pragma once
// General byte-stream tokenizer driven by a table of symbols.
//
// The stream is read one byte per character (the byte value is the character
// code). A symbol found in the table may extend to an end symbol (quoted texts,
// bracketed comments) or to the end of the line; longer symbols win over shorter
// ones.
//
// Characters read ahead are given back in text order: the lexer keeps the text it
// has read and moves its read position back, so a look-ahead can never reorder
// the text. Token positions count bytes taken from the stream, where a character
// read a second time after being given back is not counted again (a high-water
// mark); they start at 1.
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QIODevice;
class QLocale;

enum TZYQ_TokenType : int {
  ttCustomSymbol = 0,
  ttReservedWord,
  ttIdentifier,
  ttString,
  ttInteger,
  ttDouble,
  ttSingleSymbol,
  ttDoubleSymbol,
  ttTripleSymbol,
  ttQuadrupleSymbol,
  ttCommentSingleLine,
  ttCommentMultiLine,
  ttExpression,
  ttMacro,
  ttBlank,
  ttEOS = 15,
};

// The number format the lexer reads with; only the decimal separator matters.
struct TZYQ_FormatSettings {
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');

  static TZYQ_FormatSettings FromLocale(const QLocale &aLocale);
  // The settings of the process-wide default locale.
  static TZYQ_FormatSettings Default();
};

class TZYQ_LexerSymbols {
public:
  TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbol);
  TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbolStart, const QString &aSymbolEnd);
  TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbol, int aTokenSubtype);
  TZYQ_LexerSymbols(TZYQ_TokenType aTokenType, const QString &aSymbolStart, const QString &aSymbolEnd,
                    int aTokenSubtype);
  virtual ~TZYQ_LexerSymbols() = default;

  const QString &SymbolStart() const { return FSymbolStart; }
  const QString &SymbolEnd() const { return FSymbolEnd; }
  TZYQ_TokenType TokenType() const { return FTokenType; }
  int TokenSubType() const { return FTokenSubType; }

private:
  QString FSymbolStart;
  QString FSymbolEnd;
  TZYQ_TokenType FTokenType;
  int FTokenSubType = 0;
};

class TZYQ_Lexer {
public:
  struct TZYQ_LexerBookmarkData {
    std::uint64_t StreamPosition = 0;  // stream position where the block begins
    int BufferOffset = 0;
  };

  class TZYQ_LexerBookmark {
  public:
    // Adds or replaces; a replaced value is freed.
    void SetBookmark(const QString &aName, std::unique_ptr<TZYQ_LexerBookmarkData> aValue);
    // The stored value, or nullptr.
    const TZYQ_LexerBookmarkData *GetBookmark(const QString &aName) const;

  private:
    std::map<QString, std::unique_ptr<TZYQ_LexerBookmarkData>> FBookmark;
  };

  // Block size of stream reads; also the initial capacity kept for tokens.
  static constexpr int kBlockSize = 65536;

  // Adds every entry under its SymbolStart. A second entry with the same
  // SymbolStart throws std::invalid_argument (owned entries are freed first).
  TZYQ_Lexer(const QList<TZYQ_LexerSymbols *> &aSymbolArray, bool aOwnObjects, bool aSkipBlanks);
  ~TZYQ_Lexer();
  TZYQ_Lexer(const TZYQ_Lexer &) = delete;
  TZYQ_Lexer &operator=(const TZYQ_Lexer &) = delete;

  // Reads aStream from its current position to its end (the stream is not
  // owned and may be freed afterwards) and restarts tokenizing; anything given
  // back from an earlier scan is dropped.
  void ScanFromStream(QIODevice *aStream, const TZYQ_FormatSettings &aFormatSettings);
  void ScanFromStream(QIODevice *aStream);
  // The same over bytes held by the caller (copied).
  void ScanFromBytes(std::string_view aBytes, const TZYQ_FormatSettings &aFormatSettings);

  // Delivers the next token. False at the end of the text (TokenType ttEOS,
  // again on every later call) and for a character that starts no token
  // (control characters, bytes 128 to 255): that character is consumed, the
  // token stays empty and TokenType keeps its previous value.
  bool NextToken();
  void ReClassifyToken(TZYQ_TokenType aTokenType, int aTokenSubType);

  // Named read positions.
  void Bookmark(const QString &aBookmarkName);
  // Returns to a stored position; false (and nothing changes) for an unknown name.
  bool RewindStream(const QString &aBookmarkName);
  // Skip blanks, or end-of-line characters, leaving the first other character unread.
  void NextIfBlanks();
  void NextIfEOL();

  // The token as text: each byte becomes the character with its code.
  QString Token() const;
  // The token's bytes; valid until the next NextToken or ScanFromStream.
  std::string_view TokenBytes() const { return std::string_view(FText.data() + FTokenOffset, FTokenLength); }
  TZYQ_TokenType TokenType() const { return FTokenType; }
  int TokenSubtype() const { return FTokenSubType; }
  std::int64_t TokenPosStart() const { return FTokenPosStart; }
  std::int64_t TokenPosEnd() const { return FTokenPosEnd; }
  std::int64_t TokenLength() const { return FTokenLength; }

  static bool IsBlank(unsigned char c) { return kClass[c] & kBlank; }
  static bool IsEOL(unsigned char c) { return c == 10 || c == 13; }
  static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
  static bool IsSymbolChar(unsigned char c) { return kClass[c] & kSymbol; }
  static bool IsIdentifierStart(unsigned char c) { return kClass[c] & kIdentStart; }

private:
  enum : std::uint8_t { kBlank = 1, kSymbol = 2, kIdentStart = 4, kStopsIdentifier = 8 };
  static const std::array<std::uint8_t, 256> kClass;

  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  // The character at aIndex; 0 at the end of the text (a 0 byte ends the text).
  // Reading never moves past a 0, and FText holds a 0 at FTextLength, so every
  // index used is at most FTextLength.
  unsigned char At(std::size_t aIndex) const { return static_cast<unsigned char>(FText[aIndex]); }
  // Marks the character at aIndex as taken from the stream.
  void Take(std::size_t aIndex) {
    if (aIndex < FTextLength && aIndex + 1 > FBufferOverallCount) FBufferOverallCount = aIndex + 1;
  }
  void ResetScan();
  void ScanSymbol();
  void ScanToEndOfLine();
  void ScanToEndSymbol(const std::string &aSymbolEnd);

  // Symbol table keyed by SymbolStart, and the entries whose start can match a
  // run of symbol characters, keyed by their bytes.
  QHash<QString, TZYQ_LexerSymbols *> FLexerSymbolDictionary;
  struct MatchEntry {
    TZYQ_LexerSymbols *Symbol;
    std::string End;  // SymbolEnd as bytes; empty for none
  };
  std::unordered_map<std::string, MatchEntry, StringHash, std::equal_to<>> FMatch;
  std::array<bool, 256> FStartsSymbol{};
  std::size_t FMaxSymbolLength = 0;
  bool FOwnObjects;

  TZYQ_FormatSettings FFormatSettings;
  TZYQ_TokenType FTokenType = ttIdentifier;
  int FTokenSubType = 0;
  std::size_t FTokenOffset = 0;
  std::int64_t FTokenLength = 0;
  std::int64_t FTokenPosStart = 0;
  std::int64_t FTokenPosEnd = 0;
  bool FSkipBlanks;

  std::string FText;            // everything read from the stream, then a 0
  std::size_t FTextLength = 0;  // up to the first 0 byte
  std::size_t FPos = 0;         // next character to read
  std::size_t FBufferOverallCount = 0;  // bytes taken from the stream (high-water mark)
  std::uint64_t FStreamStart = 0;
  // The last run of symbol characters scanned: [FRunStart, FRunEnd). A run
  // starting inside it ends at the same place, so a long run is scanned once.
  std::size_t FRunStart = 0;
  std::size_t FRunEnd = 0;

  TZYQ_LexerBookmark FStreamBookmark;
};
