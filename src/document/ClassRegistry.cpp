#include "document/ClassRegistry.h"

// Each registry is created on first use, so registrations from any translation
// unit's static initialisers find it whatever the initialisation order.
ReaderRegistry<DS_2D_Light>& GetLightReaders()
{
    static ReaderRegistry<DS_2D_Light> registry;
    return registry;
}

ReaderRegistry<DS_SlideContainer>& GetSlideReaders()
{
    static ReaderRegistry<DS_SlideContainer> registry;
    return registry;
}

ReaderRegistry<DS_ABObj_Constructor>& GetObjectReaders()
{
    static ReaderRegistry<DS_ABObj_Constructor> registry;
    return registry;
}
