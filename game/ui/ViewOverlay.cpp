/*
 * Keeps the overlay object in step with the view options after the updates. AfterUpdates destroys
 * it when neither option is on, creates it from its template when one is, and then switches its
 * two children separately. The root reference carries this state between calls.
 */
#include "game/ui/ViewOverlay.h"

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/settings/ViewOptions.h"

using namespace fs;

GameObject* ViewOverlayService::Root() const
{
    return root_.Get();
}

void ViewOverlayService::AfterUpdates(float)
{
    const ViewOptions& options = ViewOptions::Current();
    const bool wanted = options.showFrameRate || options.captions;
    Scene& scene = engine_.GetScene();
    GameObject* root = root_.Get();
    if (!wanted) {
        if (root)
            scene.Destroy(root);
        root_.Reset();
        return;
    }
    if (!root) {
        // A failed load is remembered for the life of this service, so later ticks neither load
        // again nor repeat the warning, even if the options are switched off and on.
        if (failed_)
            return;
        LoadErrors errors;
        std::shared_ptr<Template> overlay = engine_.Assets().Load<Template>(kTemplate, &errors);
        if (!overlay || !overlay->Root()) {
            // Once: the options stay, the game plays on without the overlay.
            Log::Warning(
                "ui: cannot put up the frame-rate counter and captions: " +
                (errors.empty() ? std::string(kTemplate) + " did not load" : errors.front().ToString()));
            failed_ = true;
            return;
        }
        root = scene.Instantiate(*overlay, Vec3(0), Identity());
        scene.DontDestroyOnLoad(root);
        root_ = root;
    }
    // Either child may be missing, and SetActive is called only on a real change.
    if (GameObject* counter = root->FindChild("FrameRate");
        counter && counter->ActiveSelf() != options.showFrameRate)
        counter->SetActive(options.showFrameRate);
    if (GameObject* captions = root->FindChild("Captions");
        captions && captions->ActiveSelf() != options.captions)
        captions->SetActive(options.captions);
}
