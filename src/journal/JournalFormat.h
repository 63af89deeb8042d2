#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Unicode.h"
#include "text/Line.h"

// The bytes of a journal file.
//
// A journal is a run of records. Each record is a 17-byte head and a
// payload: the CRC-32C of everything after the checksum field, the payload's
// size, the number of the step it belongs to, and its type, all little
// endian. A step is what one command did; its records are followed by a
// commit record of the same step, and steps are numbered 1, 2, 3 ... in
// order. Step 0 is the header record, then the base's lines when the
// journal holds them, and its commit.
//
// Whatever a reader meets that does not fit (a checksum that fails, a size
// past the end, a step out of order, an unknown type) ends the journal
// there: the steps committed before it are its content.
namespace journal {

inline constexpr char kMagic[8] = {'T', 'I', 'V', 'A', 'J', 'N', 'L', '1'};
constexpr std::size_t kRecordHeadSize = 17;
// No record is bigger: a line's text is at most kMaxLineLength bytes.
constexpr uint32_t kMaxPayload = (1u << 31) + 64;
constexpr uint32_t kFormatVersion = 1;
// The end of the line before a line that has none.
constexpr uint8_t kNoLineBefore = 3;

enum class RecordType : uint8_t {
  kHeader = 1,
  kBaseLines = 2,    // lines of the base: (u32 length, u8 end, bytes) each
  kInsert = 3,       // u32 line, u8 end, u8 end of the line before (3: none), bytes
  kReplace = 4,      // u32 line, u32 offset, u32 removed, u8 end, bytes (those inserted)
  kDelete = 5,       // u32 line
  kLineEnd = 6,      // u32 line, u8 end
  kTextLineEnd = 7,  // u8 end
  kCharSet = 8,      // u8 set
  kUndo = 9,         // u8 complete
  kRedo = 10,        // u8 complete
  kHistoryCleared = 11,
  kCommit = 12,  // u8 flags (kCommitJoins, kCommitForgotten)
};

// The step's records join the undo step before it (a run of typing).
constexpr uint8_t kCommitJoins = 1;
// The step left no undo step (its command took back what it did).
constexpr uint8_t kCommitForgotten = 2;

// Where the text of a journal came from.
enum class Origin : uint8_t { kFile = 0, kUntitled = 1, kStandardInput = 2, kClipboard = 3 };

constexpr std::size_t kHostSize = 256;
constexpr std::size_t kJournalPathSize = 4096;

// What a journal's text started from, and who wrote it. The base of a file
// window is the file as it was read: its identity, time stamp, size and the
// hash (ByteHash) of its bytes, so that a reader can tell whether a file
// still is that base. Other texts carry their base in the journal.
struct Header {
  Origin origin = Origin::kUntitled;
  bool baseIncluded = false;  // the base's lines follow the header
  CharSet charSet = CharSet::kUnset;
  LineEnd lineEnd = LineEnd::kLf;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t seconds = 0;  // the base's modification time
  int32_t nanoseconds = 0;
  uint64_t hash = 0;
  int64_t created = 0;  // when the journal was begun, seconds since 1970
  uint32_t pid = 0;
  uint32_t window = 0;
  char host[kHostSize] = {};
  char path[kJournalPathSize] = {};  // absolute; empty for a text without a name
};

// CRC-32C (Castagnoli) of bytes, continuing from crc (0 to begin).
uint32_t crc32c(uint32_t crc, const void* bytes, std::size_t count);

// A buffer of encoded records, grown with malloc (a failure sets failed and
// keeps what was added before it).
class RecordBuffer {
 public:
  RecordBuffer() = default;
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // Begins a record; the payload is added with put, and end closes it.
  void begin(RecordType type, uint64_t step);
  void put8(uint8_t value);
  void put32(uint32_t value);
  void put64(uint64_t value);
  void put(const void* bytes, std::size_t count);
  void end();

  void addHeader(const Header& header);

  const char* data() const { return bytes; }
  std::size_t size() const { return used; }
  // The bytes of the records closed so far, which may be written.
  std::size_t closedSize() const { return closed; }
  // Forgets the first count closed bytes (they were written).
  void consume(std::size_t count);
  void reset();
  bool failed() const { return broken; }

 private:
  bool reserve(std::size_t more);
  void release();

  char* bytes = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
  std::size_t closed = 0;
  std::size_t open = 0;  // where the record being built begins
  bool broken = false;
};

// One record as read.
struct Record {
  RecordType type;
  uint64_t step;
  const unsigned char* payload;
  uint32_t size;
};

// Reads the records of a journal file in order, from its descriptor, through
// a buffer that grows to the biggest record.
class RecordReader {
 public:
  explicit RecordReader(int fd) : handle(fd) {}
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The magic at the start: false when the file is no journal.
  bool begin();
  // The next whole record whose checksum holds; false at the end of the file
  // or at the first record that does not (damaged() tells which). The payload
  // stays valid until the next call.
  bool next(Record& record);
  // A record, or the start of one, was found that does not hold.
  bool damaged() const { return broken; }
  // Bytes of the file read up to the end of the last good record.
  uint64_t offset() const { return goodEnd; }

 private:
  bool fill(std::size_t want);

  int handle;
  unsigned char* area = nullptr;
  std::size_t capacity = 0;
  std::size_t start = 0;  // the first unread byte of area
  std::size_t filled = 0;
  uint64_t goodEnd = 0;
  uint64_t fileSize = 0;  // as the reading began
  bool atEnd = false;
  bool broken = false;
};

// Reads a little-endian payload field by field; every read past the end
// gives 0 and marks it short.
class PayloadReader {
 public:
  PayloadReader(const unsigned char* bytes, uint32_t count) : at(bytes), left(count) {}
  uint8_t get8();
  uint32_t get32();
  uint64_t get64();
  // count bytes (null when fewer are left).
  const unsigned char* get(std::size_t count);
  std::size_t remaining() const { return left; }
  bool isShort() const { return shortRead; }

 private:
  const unsigned char* at;
  std::size_t left;
  bool shortRead = false;
};

// The header record's payload, decoded; false when it does not fit.
bool decodeHeader(const Record& record, Header& header);

}  // namespace journal
