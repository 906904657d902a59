#include "model/XmlFile.h"

#include "vfs/FileSystem.h"

#include <tinyxml.h>

#include <iostream>
#include <memory>

int LoadXmlFile(const std::string& fileName, TiXmlDocument& document)
{
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    if (!file)
        return -1;
    std::string text;
    if (file->ReadAll(text) != 0)
        return -1;
    file.reset();
    document.Parse(text.c_str());
    if (document.Error()) {
        std::cout << "Unable to parse " << fileName << "! Make sure it is valid XML!" << std::endl;
        return -1;
    }
    return 0;
}
