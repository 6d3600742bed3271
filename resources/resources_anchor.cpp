// The resource data itself is attached to this library by qt_add_resources.
namespace lumetra {
void ResourcesAnchor()
{
}
} // namespace lumetra
