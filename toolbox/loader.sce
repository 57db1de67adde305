// Loads the mirvast toolbox from this folder, without installing it:
//   exec("<this folder>/loader.sce", -1);
exec(get_absolute_file_path("loader.sce") + "etc" + filesep() + "mirvast.start", -1);
