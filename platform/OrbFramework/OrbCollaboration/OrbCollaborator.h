#pragma once

#include "OrbFrameworkExport.h"

#include <IOrbSingleton.h>

class OrbCWLogin;

// The collaboration service; reached as IOrbSingleton<OrbCollaborator>::getInstance().
class ORBFRAMEWORK_EXPORT OrbCollaborator : public IOrbSingleton<OrbCollaborator>
{
    friend class IOrbSingleton<OrbCollaborator>;

public:
    // The login manager (owned by the collaborator, never null).
    OrbCWLogin *loginManager() const { return m_pLogin; }

protected:
    OrbCollaborator();
    ~OrbCollaborator() override;

private:
    OrbCWLogin *m_pLogin = nullptr;
};
