// A shared library for the loader's tests.
extern "C" __attribute__((visibility("default"))) int zd_test_plugin_value()
{
    return 42;
}
