/*
 * Turns a history entry into two outward forms: the class word and body for the history file, and
 * the message for the cloud. The base class does the shared part, and the object and street items
 * override clone, writeBody and toProto to add their own strings. Single items write their name
 * and description directly. The other two write only the source strings, and rebuildTexts makes
 * the shown texts from these.
 */
#include "search/history/HistoryItem.h"

#include "base/streams/DataWriter.h"
#include "proto/cloud/FindHistory.pb.h"
#include "proto/convert/ProtoConvert.h"
#include "search/history/ObjectDisplayTexts.h"

namespace search {
namespace {

// The length goes ahead of the characters because the raw text carries no count of its own.
void writeCounted(os::DataWriter& writer, const os::String& text) {
    writer.writeU32(text.length());
    writer.writeStringRaw(text);
}

}  // namespace

map::ComposedText composedOf(const os::String& text) {
    map::ComposedText composed;
    composed.append(text, os::String());
    return composed;
}

HistoryItem::~HistoryItem() = default;

// Plain new is needed here: the copy constructor is protected, so std::make_unique could not reach
// it. The copy shares the outline and does not duplicate it.
std::unique_ptr<HistoryItem> HistoryItem::clone() const {
    return std::unique_ptr<HistoryItem>(new HistoryItem(*this));
}

void HistoryItem::writeBody(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(kClassSingle));
    writeHeaderless(writer);
}

// A null outline and an empty one both write a count of 0. An outline of 3 points writes 3 and
// then six words, x before y; a coordinate of -1 goes out as 0xFFFFFFFF.
void HistoryItem::writeHeaderless(os::DataWriter& writer) const {
    name.write(writer);
    description.write(writer);
    const std::uint32_t count = points ? static_cast<std::uint32_t>(points->size()) : 0;
    writer.writeU32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        writer.writeU32(static_cast<std::uint32_t>((*points)[i].x));
        writer.writeU32(static_cast<std::uint32_t>((*points)[i].y));
    }
}

os::String HistoryItem::subTypeKey() const { return os::String(); }

// Description, scale, use count, time, outline and item class play no part, so an object item and
// a street item can be equal. A crossing never equals a non-crossing, since the second test
// compares the kinds.
bool HistoryItem::equals(const HistoryItem& other) const {
    if (kind == kHistoryKindCrossing && other.kind == kHistoryKindCrossing)
        return x == other.x && y == other.y;
    return name.text().equals(other.name.text()) && kind == other.kind &&
           (type & 0xFFFF) == (other.type & 0xFFFF) && x == other.x && y == other.y;
}

void HistoryItem::commonToProto(proto::cloud::SingleHistoryItem& message) const {
    message.set_name(name.text());
    message.set_description(description.text());
    message.set_scale(static_cast<std::uint32_t>(scale));
    proto::ProtoConvert::pointToProto(os::Point{x, y}, *message.mutable_position());
    message.set_object_kind(kind);
    message.set_object_type(static_cast<std::uint32_t>(type));
    message.set_detail_value(useCount);
    // Without a valid time the field stays unset, so no made-up time is sent.
    if (time.isValid()) proto::ProtoConvert::timeToProto(time, *message.mutable_time());
    if (points) {
        for (const os::Point& point : *points)
            proto::ProtoConvert::pointToProto(point, *message.add_points());
    }
}

void HistoryItem::toProto(proto::cloud::HistoryItem& message) const {
    message.set_type(proto::cloud::HISTORY_SINGLE);
    commonToProto(*message.mutable_single());
}

// --- object items ------------------------------------------------------------------

std::unique_ptr<HistoryItem> HistoryObjectItem::clone() const {
    return std::unique_ptr<HistoryItem>(new HistoryObjectItem(*this));
}

// The order a to f is part of the format. Name and description are left out, so a change made only
// to them is not written.
void HistoryObjectItem::writeBody(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(kClassObject));
    for (const os::String* text : {&a, &b, &c, &d, &e, &f}) writeCounted(writer, *text);
}

// The address fields do not follow the letters: d and e fill 1 and 2, b and c fill 3 and 4.
void HistoryObjectItem::toProto(proto::cloud::HistoryItem& message) const {
    message.set_type(proto::cloud::HISTORY_OBJECT);
    proto::cloud::ObjectHistoryItem& object = *message.mutable_object();
    commonToProto(*object.mutable_item());
    object.set_name(a);
    object.set_address_1(d);
    object.set_address_2(e);
    object.set_address_3(b);
    object.set_address_4(c);
    object.set_extra_text(f);
}

// Kind and type must be set before this call, as the texts depend on them as well as on a to e.
void HistoryObjectItem::rebuildTexts() { objectDisplayTexts(a, b, c, d, e, kind, type, name, description); }

// --- street items ------------------------------------------------------------------

std::unique_ptr<HistoryItem> HistoryStreetItem::clone() const {
    return std::unique_ptr<HistoryItem>(new HistoryStreetItem(*this));
}

void HistoryStreetItem::writeBody(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(kClassStreet));
    writeCounted(writer, s1);
    writeCounted(writer, s2);
}

void HistoryStreetItem::toProto(proto::cloud::HistoryItem& message) const {
    message.set_type(proto::cloud::HISTORY_STREET);
    proto::cloud::StreetHistoryItem& street = *message.mutable_street();
    commonToProto(*street.mutable_item());
    street.set_title(s1);
    street.set_subtitle(s2);
}

// Overwrites whatever name and description held, so it has to run again after s1 or s2 changes.
void HistoryStreetItem::rebuildTexts() {
    name = composedOf(s1);
    description = composedOf(s2);
}

}  // namespace search
