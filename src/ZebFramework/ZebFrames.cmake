# Frames, frame layouts, tool bars, plug-in list, workspace, main form and status bar.
target_sources(ZebFramework PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/IZebFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebFrameExtension.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebFrameLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebToolBar.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebStatusBar.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebUIPlugin.h
    ${CMAKE_CURRENT_LIST_DIR}/IZebMainForm.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebException.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebFrameExtension.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebUIPluginList.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebUIPluginList.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebFrameLayout.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebFrameLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMainToolBar.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMainToolBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebToolBar.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebToolBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMenuBar.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMenuBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebWorkSpaceFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebWorkSpaceFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebDesktopSettings.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebDesktopSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMdiArea.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMdiArea.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMdiSubWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMdiSubWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMDIChild.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMDIChild.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebRibbonBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebMainForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebMainForm.h
    ${CMAKE_CURRENT_LIST_DIR}/ZebRibbonStatusBar.cpp ${CMAKE_CURRENT_LIST_DIR}/ZebRibbonStatusBar.h
    ${CMAKE_CURRENT_LIST_DIR}/OrbUtilityModuleFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/OrbUtilityWorkSpaceFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/OrbUtilityMainForm.cpp ${CMAKE_CURRENT_LIST_DIR}/OrbUtilityMainForm.h)
target_link_libraries(ZebFramework PRIVATE Gridlift::ZebWidget)
set_property(GLOBAL APPEND PROPERTY GRIDLIFT_TS_OrbPlugin_en_US ${CMAKE_CURRENT_LIST_DIR}/translations/ZebFrames_en_US.ts)
