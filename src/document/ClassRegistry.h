// Class-reader registries: where a document may hold one of several classes (a
// slide's picture layer, a slide, a scene object) it stores the class name first,
// and the reader registered under that exact name creates and reads the object.
//
// Registration happens in static initialisers, one per class, in the class's own
// source file (LUMEN_REGISTER_* below). The player's code is linked as object files,
// never through static archives, so no registration can be dropped by the linker.
//
// Index: [readers] [registries] [read by name] [registration]
#pragma once

#include "stream/Archive.h"

#include <map>
#include <memory>

class DS_2D_Light;
class DS_SlideContainer;
class DS_ABObj_Constructor;

// [readers] -----------------------------------------------------------------
// Reader of classes whose objects are handed out as B*.
template <class B>
class IOF_Virtual_ReaderII {
public:
    // Creates a default object and reads its stored fields for `version` (the class
    // name and version have been read). The caller owns the result.
    virtual B* Create(DS_IOF_Virtual& archive, int32_t version) = 0;

protected:
    ~IOF_Virtual_ReaderII() = default;
};

// The reader of class T, which is or derives from B. T reads its stored body (its
// own fields, then its base parts with their headers) in ReadFields.
template <class T, class B>
class IOF_Virtual_ReaderT_II final : public IOF_Virtual_ReaderII<B> {
public:
    B* Create(DS_IOF_Virtual& archive, int32_t version) override
    {
        auto object = std::make_unique<T>();
        object->ReadFields(archive, version);
        return object.release();
    }
};

// Scene-object readers hand out DS_ABObj_Constructor*.
using IOF_Virtual_Reader = IOF_Virtual_ReaderII<DS_ABObj_Constructor>;
template <class T>
using IOF_Virtual_ReaderT = IOF_Virtual_ReaderT_II<T, DS_ABObj_Constructor>;

// [registries] --------------------------------------------------------------
// Exact UTF-16 class name -> reader (not owned; readers are static objects).
template <class B>
using ReaderRegistry = std::map<ds_string, IOF_Virtual_ReaderII<B>*>;

ReaderRegistry<DS_2D_Light>& GetLightReaders();
ReaderRegistry<DS_SlideContainer>& GetSlideReaders();
ReaderRegistry<DS_ABObj_Constructor>& GetObjectReaders();

// [read by name] ------------------------------------------------------------
// Reads a class name and an int32 version, then the object through the reader
// registered under that name. Answers null when:
//  - the document ended before or inside the header (nothing more can be read);
//  - no reader has that name while data remains: the rest of the document cannot be
//    located, so the archive is refused (Refused() answers true) and reading stops.
template <class B>
std::unique_ptr<B> ReadByName(ReaderRegistry<B>& registry, DS_IOF_Virtual& archive)
{
    ds_string name;
    int32_t version = 0;
    archive.ReadString(name);
    archive.ReadInt(version);
    if (archive.Exhausted()) return nullptr;
    const auto found = registry.find(name);
    if (found == registry.end()) {
        archive.RefuseDocument();
        return nullptr;
    }
    return std::unique_ptr<B>(found->second->Create(archive, version));
}

// [registration] ------------------------------------------------------------
// Installs T's static reader under `name` (replacing an earlier entry of that name).
template <class T, class B>
struct ClassReaderRegistration {
    ClassReaderRegistration(ReaderRegistry<B>& registry, const wchar_t* name)
    {
        static IOF_Virtual_ReaderT_II<T, B> reader;
        registry[name] = &reader;
    }
};

#define LUMEN_REGISTRATION_NAME2(a, b) a##b
#define LUMEN_REGISTRATION_NAME(a, b) LUMEN_REGISTRATION_NAME2(a, b)
#define LUMEN_REGISTER_READER(Class, Base, Registry, Name)                                        \
    static const ClassReaderRegistration<Class, Base> LUMEN_REGISTRATION_NAME(g_register_, __LINE__)( \
        Registry(), Name)

#define LUMEN_REGISTER_LIGHT(Class, Name) LUMEN_REGISTER_READER(Class, DS_2D_Light, GetLightReaders, Name)
#define LUMEN_REGISTER_SLIDE(Class, Name) LUMEN_REGISTER_READER(Class, DS_SlideContainer, GetSlideReaders, Name)
#define LUMEN_REGISTER_OBJECT(Class, Name) \
    LUMEN_REGISTER_READER(Class, DS_ABObj_Constructor, GetObjectReaders, Name)
