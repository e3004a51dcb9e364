// Strings of binary archives (the remembered login and other files the program reads back):
// narrow and wide length prefixes, then the text, read in every form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "winui/Archive.h"
#include "winui/File.h"
#include "winui/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFolder folder;
    const std::string path = folder.Write("archive.bin", data, size);
    for (int form = 0; form < 3; ++form) {
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead)) {
            return 0;
        }
        CArchive ar(&file, CArchive::load, form == 0 ? 4096 : 7);
        for (int i = 0; i < 16 && !ar.IsFailed(); ++i) {
            if (form == 0) {
                std::string text;
                ar >> text;
            } else if (form == 1) {
                CString text;
                ar >> text;
                int number = 0;
                ar >> number;
            } else {
                std::u16string text;
                ar >> text;
            }
        }
        ar.Close();
        file.Close();
    }
    return 0;
}
