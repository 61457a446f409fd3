# Texts shipped inside the program (read through ":/assets/...").
qt_add_resources(quorvane_app "quorvane_assets"
    PREFIX "/"
    BASE ${CMAKE_CURRENT_LIST_DIR}/..
    FILES ${CMAKE_CURRENT_LIST_DIR}/privacy_policy.md)
