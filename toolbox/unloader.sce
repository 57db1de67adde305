// Unloads the mirvast toolbox that loader.sce loaded.
exec(get_absolute_file_path("unloader.sce") + "etc" + filesep() + "mirvast.quit", -1);
clear mirvastlib;
