// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "rpc/StatusRecordWire.h"

#include "qv/zil/Exceptions.h"
#include "rpc/Wire.h"

namespace qv {
namespace portableRegistry {
namespace rpc {

using variable::remoteconfig::StatusEntries;
using variable::remoteconfig::StatusEntry;
using variable::remoteconfig::StatusRecord;
using zil::WideString;

namespace {

uint32_t TextSize(const std::unique_ptr<WideString>& text) {
    // An absent text costs the 4 bytes of the zero word WriteText writes for it.
    return text ? Wire::WideSize(*text) : 4;
}

void WriteText(const std::unique_ptr<WideString>& text, char*& cursor, const char* end) {
    if (text) {
        Wire::WriteWide(*text, cursor, end);
    } else {
        // An absent text is written as a single zero word.
        Wire::WriteUInt32(0, cursor, end);
    }
}

// True when the next four bytes are all zero; consumes them only then. Throws when
// fewer than four bytes remain.
bool ConsumeZeroWord(const char*& cursor, const char* end) {
    // The range is checked first, so Remaining is not computed on an inverted cursor and end.
    if (cursor > end || Wire::Remaining(cursor, end) < 4) {
        QV_THROW(zil::exception::DeserializationError());
    }
    // A nonzero word is only peeked, not consumed, so ReadWide reads it as the start of the
    // string.
    if (Wire::PeekUInt32(cursor) != 0) {
        return false;
    }
    cursor += 4;
    return true;
}

// Reads a text part: a zero word gives no text.
std::unique_ptr<WideString> ReadText(const char*& cursor, const char* end) {
    if (ConsumeZeroWord(cursor, end)) {
        // A zero word gives no text, so an empty text that was written as a zero word comes back
        // as null.
        return nullptr;
    }
    std::unique_ptr<WideString> text(new WideString);
    Wire::ReadWide(*text, cursor, end);
    return text;
}

uint32_t EntriesSize(const StatusEntries& entries) {
    // Four bytes for the count, then per entry 4 for the code plus its text part. For example, two
    // entries without text give 4 + 2 × (4 + 4) = 20.
    uint32_t total = 4;
    for (const StatusEntry& entry : entries) {
        total = Wire::SaturatingAdd(total, Wire::SaturatingAdd(4, TextSize(entry.text)));
    }
    return total;
}

}  // namespace

uint32_t StatusRecordWire::Size(const StatusRecord& record) {
    // No list costs 4 bytes, the same as an empty list's count word.
    const uint32_t entries = record.entries ? EntriesSize(*record.entries) : 4;
    return Wire::SaturatingAdd(Wire::SaturatingAdd(4, TextSize(record.text)), entries);
}

void StatusRecordWire::Write(const StatusRecord& record, char*& cursor, const char* end) {
    Wire::WriteInt32(record.code, cursor, end);
    WriteText(record.text, cursor, end);
    if (!record.entries) {
        // No list is written as a zero count, and Read turns it back into no list.
        Wire::WriteUInt32(0, cursor, end);
        return;
    }
    const StatusEntries& entries = *record.entries;
    // Every entry takes at least 8 bytes, so a size above 0xFFFFFFFF / 8 could not be summed in 32
    // bits or cast on the next line. The entries part is checked as a whole before its count is
    // written.
    if (entries.size() > 0xFFFFFFFFu / 8 || EntriesSize(entries) > Wire::Remaining(cursor, end) ||
        cursor > end) {
        QV_THROW(zil::exception::BufferOverflow());
    }
    Wire::WriteUInt32(static_cast<uint32_t>(entries.size()), cursor, end);
    for (const StatusEntry& entry : entries) {
        Wire::WriteInt32(entry.code, cursor, end);
        WriteText(entry.text, cursor, end);
    }
}

void StatusRecordWire::Read(StatusRecord& record, const char*& cursor, const char* end) {
    record.code = Wire::ReadInt32(cursor, end);
    record.text = ReadText(cursor, end);
    // A zero count resets entries, so an empty list read back becomes no list.
    if (ConsumeZeroWord(cursor, end)) {
        record.entries.reset();
        return;
    }
    // Measured before the count is read; the count cannot exceed the bytes that follow it, which
    // caps the loop.
    const uint32_t available = Wire::Remaining(cursor, end);
    const uint32_t count = Wire::ReadUInt32(cursor, end);
    if (count > available) {
        QV_THROW(zil::exception::DeserializationError());
    }
    // Built apart from the record, so record.entries is replaced only after every entry has been
    // read.
    std::unique_ptr<StatusEntries> entries(new StatusEntries);
    for (uint32_t i = 0; i < count; ++i) {
        StatusEntry entry;
        entry.code = Wire::ReadInt32(cursor, end);
        entry.text = ReadText(cursor, end);
        // Moved because the entry owns its text through a unique_ptr.
        entries->push_back(std::move(entry));
    }
    record.entries = std::move(entries);
}

}  // namespace rpc
}  // namespace portableRegistry
}  // namespace qv
