#include "app/filetypes/MapFileTypes.h"

#include "base/system/Registry.h"

namespace app {

// The first description names the file format, not its maker.
const MapFileType kMapFileTypes[5] = {
    {u"img", u"imgfile", u"IMG map"},       {u"ym2", u"ym2file", u"Orvalis map"},
    {u"ym3", u"ym3file", u"Orvalis atlas"}, {u"ym7", u"ym7file", u"Orvalis atlas"},
    {u"ytx", u"ytxfile", u"Orvalis map"},
};

void registerMapFileTypes(const os::String& programPath) {
    for (const MapFileType& type : kMapFileTypes) {
        os::FileAssociations association(os::String(u".") + os::String(type.extension),
                                         os::String(type.className), os::String(type.description),
                                         programPath, 0);
        association.setProgramPath(programPath);
        association.registerFileType();  // a row that fails does not stop the others
    }
}

}  // namespace app
