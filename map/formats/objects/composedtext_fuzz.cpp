// Saved composed texts come back from the search history on disk: whatever
// the bytes, reading one must end in a text or in the map format error,
// never read outside the data or allocate by a count it cannot back.
// The first byte picks the text mode of the reader.
#include <cstddef>
#include <cstdint>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/objects/ComposedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFFFFFFu) return 0;
    const std::int32_t mode = data[0] % 4;
    os::CMemoryInputStream stream(data + 1, static_cast<std::uint32_t>(size - 1));
    os::DataReader reader(stream);
    reader.setStringMode(mode);
    try {
        map::ComposedText text;
        text.read(reader);
        // What was read must survive the other operations and saving again.
        map::ComposedText copy(text);
        copy.prependNewline();
        copy.appendComposedWithSeparator(text, map::ComposedText::kCommaSeparator);
        os::CBufferOutputStream out(64);
        os::DataWriter writer(out);
        writer.setMode(mode);
        copy.write(writer);

        // In the byte-ordered UTF-16 modes every unit saves as it is, so a
        // text read must come back whole from its own saved form.
        if (mode == os::DataReader::kUtf16BigEndian || mode == os::DataReader::kUtf16LittleEndian) {
            os::CBufferOutputStream again(64);
            os::DataWriter againWriter(again);
            againWriter.setMode(mode);
            text.write(againWriter);
            os::CMemoryInputStream savedStream(again.bytes().data(), again.bytes().size());
            os::DataReader savedReader(savedStream);
            savedReader.setStringMode(mode);
            map::ComposedText back;
            back.read(savedReader);
            if (!(back.text() == text.text()) || back.spans() != text.spans()) __builtin_trap();
        }
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
