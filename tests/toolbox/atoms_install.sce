offline = atomsGetConfig("offline");  // the user's setting, put back below
atomsSetConfig("offline", "True");    // else ATOMS asks its server first, and fails offline
atomsInstall(archive, "user");
if offline <> "True" then
    atomsSetConfig("offline", "False");
end
