#include <cstdio>

#include "tessera.h"

int main()
{
    using namespace tessera;
    TSDictionary* dict = TSDictionary::create();
    dict->setObject(TSString::create(tsEngineVersion()), "version");
    std::printf("tessera %s\n", dict->valueForKey("version")->getCString());
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
