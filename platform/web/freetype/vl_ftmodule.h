/* FreeType's module list for the browser build (scripts/build-web-deps passes it as
 * FT_CONFIG_MODULES_H). The app only measures Liberation Sans, a TrueType font with hinting
 * instructions, loaded with FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL: FreeType hints such a font
 * with the TrueType driver's own bytecode interpreter (the auto-hinter is not asked for) and
 * renders nothing (the browser draws the text). So the TrueType driver and the sfnt tables are
 * all it needs; the other drivers, hinters, renderers and the gzip/LZW/bzip2 streams of the
 * default list were 0.3 MB of the module. The dumps of the Node runner and of the page, equal
 * to the desktop's byte for byte, check that the metrics stay the same. */
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
