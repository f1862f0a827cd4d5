// The resources are data; this unit only gives their library something to build.
namespace pravel {
int FormResourcesVersion()
{
    return 1;
}
}  // namespace pravel
