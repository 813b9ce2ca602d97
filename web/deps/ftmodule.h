/*
 * The FreeType modules the page registers (web/build-deps.sh puts this file in place of the
 * source's include/freetype/config/ftmodule.h): the game's faces are all TrueType outlines
 * (glyf), drawn anti-aliased; the auto-hinter fits the faces that carry no hints of their own.
 * Characters map through each face's cmap, so the glyph-name module (psnames) is left out too.
 * The other font formats and renderers are not registered, so the link leaves them out.
 */

FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )

/* EOF */
